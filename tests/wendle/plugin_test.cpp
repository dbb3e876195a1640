// The plugin author commands as a person runs them: the built program, a
// home folder of the test's own, and what the other tools on this system
// (python3's cryptography and tomllib, unzip) make of what it wrote.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "process.hpp"
#include "support/source_root.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/keychain_file.hpp"
#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/installed.hpp"

namespace plugin_tests {

namespace fs = std::filesystem;
using wendle_test::Exit;
using wendle_test::run_wendle;

// A missing file reads as an empty string, the same as an empty one, so two equal reads alone do
// not show that the file exists.
std::string read(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a shell command prints on its standard output.
std::string output_of(std::string const& command)
{
    // The command's exit status is dropped, and its standard error isn't captured unless the
    // caller adds 2>&1; a popen that fails gives an empty text.
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    pclose(pipe);
    return text;
}

// What plugin_keys.py finds: "public", "fingerprint" and "verified {package}".
std::map<std::string, std::string> judged(fs::path const& key_file, std::vector<fs::path> const& packages = {})
{
    // Standard error is folded in below, so a script that breaks off leaves its message in the map
    // and the expected key out of it; at() in the callers then throws and the test fails.
    std::string command = "python3 '" + wendle_test::source_path("tests/wendle/tools/plugin_keys.py").string() + "' '"
        + key_file.string() + "'";
    for (fs::path const& p : packages)
        command += " '" + p.string() + "'";
    std::map<std::string, std::string> found;
    std::istringstream lines(output_of(command + " 2>&1"));
    for (std::string line; std::getline(lines, line);) {
        auto const space = line.find(' ');
        // A package path may hold spaces, so the line is cut at its first and last space:
        // “verified /a b/p d75a” becomes the entry “verified /a b/p” with the value “d75a”. Other
        // lines are cut at the first space alone, as a fingerprint has spaces in its value.
        if (line.starts_with("verified ")) {
            auto const last = line.rfind(' ');
            found["verified " + line.substr(space + 1, last - space - 1)] = line.substr(last + 1);
        } else {
            found[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
        }
    }
    return found;
}

// The fingerprint and public key a keygen printed.
struct Printed {
    std::string fingerprint;
    std::string public_key;
};

// Takes keygen's printed text apart. The match has to begin at the very start and name key_path,
// but text may follow it, as it does after --rotate. Capture 1 is the fingerprint, four groups of
// four hex digits, and capture 2 the public key of 64.
std::optional<Printed> printed_key(std::string const& out, fs::path const& key_path)
{
    std::regex const shape("Your signing key: ([0-9a-f]{4} [0-9a-f]{4} [0-9a-f]{4} [0-9a-f]{4})\n"
                           "Public key \\(give it to a teammate to add you\\): ([0-9a-f]{64})\n"
                           "Kept in ([^\n]*): back it up\\.\n");
    std::smatch m;
    if (!std::regex_search(out, m, shape) || m.position(0) != 0 || m[3] != key_path.string())
        return std::nullopt;
    return Printed { m[1], m[2] };
}

// lstat looks at the entry itself, not at what a link points to. The mask keeps the permission
// bits along with the set-id and sticky ones; a path that can't be looked up gives 0, which is no
// mode expected here.
unsigned mode_of(fs::path const& path)
{
    struct stat status { };
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The seed never reaches either stream, in either case.
void expect_no_seed(Exit const& e, fs::path const& key_file)
{
    std::string seed = read(key_file);
    // A failed ASSERT leaves this helper only; the calling test goes on. The length is checked
    // first because an empty text is found in any stream, and the searches below would then say
    // nothing about the seed.
    ASSERT_EQ(seed.size(), 64u);
    std::string upper = seed;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::string const& stream : { e.out, e.err }) {
        EXPECT_EQ(stream.find(seed), std::string::npos);
        EXPECT_EQ(stream.find(upper), std::string::npos);
        // The first 16 digits catch a seed printed in part, such as one cut short or split over
        // lines.
        EXPECT_EQ(stream.find(seed.substr(0, 16)), std::string::npos);
    }
}

// Walks one home folder through three states: no key, a key, and a key with an old one beside it.
// The steps depend on their order, as they compare with seeds and public keys saved earlier on.
// The last part uses a fresh folder, where there is nothing to rotate.
TEST(PluginProcess, KeygenMovesThroughItsStates)
{
    wendle_test::TempDir home;
    fs::path const config = home / ".config/wendle";
    fs::path const key = config / "signing.key";
    fs::path const old = config / "signing.key.old";

    // No key: one is made.
    Exit const first = run_wendle(home, "plugin keygen");
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.err, "");
    std::optional<Printed> const made = printed_key(first.out, key);
    ASSERT_TRUE(made) << first.out;
    // printed_key lets text follow, so this checks that a first keygen prints nothing after “back
    // it up.” and its newline, 12 characters in all.
    EXPECT_EQ(first.out.size(), first.out.find("back it up.\n") + 12);
    EXPECT_EQ(output_of("stat -c %a '" + key.string() + "'"), "600\n");
    std::string const seed = read(key);
    EXPECT_EQ(seed.size(), 64u);
    expect_no_seed(first, key);
    // Another program derives the same public key from the seed, and its
    // fingerprint from the first 8 bytes of its SHA-256.
    auto const derived = judged(key);
    EXPECT_EQ(derived.at("public"), made->public_key);
    EXPECT_EQ(derived.at("fingerprint"), made->fingerprint);

    // Key: a second plain run leaves it alone.
    Exit const again = run_wendle(home, "plugin keygen");
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err,
        "wendle plugin keygen: there's a key already (" + made->fingerprint
            + "). --rotate makes a new one your plugins can hand over to; --force replaces it outright, and plugins "
              "signed with it can't be updated any more\n");
    EXPECT_EQ(read(key), seed);

    // --force replaces it, still for its owner alone, even over a widened mode.
    ::chmod(key.c_str(), 0644);
    Exit const forced = run_wendle(home, "plugin keygen --force");
    ASSERT_EQ(forced.code, 0) << forced.err;
    std::optional<Printed> const replaced = printed_key(forced.out, key);
    ASSERT_TRUE(replaced) << forced.out;
    EXPECT_NE(replaced->public_key, made->public_key);
    EXPECT_NE(read(key), seed);
    EXPECT_EQ(mode_of(key), 0600u);
    EXPECT_EQ(judged(key).at("public"), replaced->public_key);
    expect_no_seed(forced, key);

    // --rotate: the key becomes the old one, and a new one is made.
    std::string const before_rotate = read(key);
    Exit const rotated = run_wendle(home, "plugin keygen --rotate");
    ASSERT_EQ(rotated.code, 0) << rotated.err;
    std::optional<Printed> const newer = printed_key(rotated.out, key);
    ASSERT_TRUE(newer) << rotated.out;
    EXPECT_TRUE(rotated.out.ends_with("back it up.\nYour old key is kept as " + old.string()
        + " until your plugins hand over from it: run wendle plugin signers rotate in each one's folder, pack and "
          "publish it, then delete the old key.\n"));
    // The old file has to hold the former seed byte for byte, as signers rotate still hands over
    // from that key.
    EXPECT_EQ(read(old), before_rotate);
    EXPECT_NE(read(key), before_rotate);
    EXPECT_EQ(mode_of(key), 0600u);
    expect_no_seed(rotated, key);
    expect_no_seed(rotated, old);

    // Handing over: neither another rotation nor a plain keygen.
    std::string const new_seed = read(key);
    Exit const twice = run_wendle(home, "plugin keygen --rotate");
    EXPECT_EQ(twice.code, 1);
    EXPECT_EQ(twice.err,
        "wendle plugin keygen: there's an old key still handing over (" + old.string()
            + "): run wendle plugin signers rotate in each of your plugins, publish them, then delete it\n");
    EXPECT_EQ(run_wendle(home, "plugin keygen").code, 1);
    EXPECT_EQ(read(key), new_seed);
    EXPECT_EQ(read(old), before_rotate);
    // --force replaces the current key while handing over, the old one left as it is.
    Exit const forced_over = run_wendle(home, "plugin keygen --force");
    ASSERT_EQ(forced_over.code, 0) << forced_over.err;
    EXPECT_NE(read(key), new_seed);
    EXPECT_EQ(read(old), before_rotate);
    // The text about the old key belongs to --rotate: --force doesn't print it, though an old key
    // is present.
    EXPECT_EQ(forced_over.out.find("Your old key"), std::string::npos);

    // No key to move on from.
    wendle_test::TempDir fresh;
    Exit const nothing = run_wendle(fresh, "plugin keygen --rotate");
    EXPECT_EQ(nothing.code, 1);
    EXPECT_EQ(
        nothing.err, "wendle plugin keygen: there's no key to move on from: make one with wendle plugin keygen\n");
    // A refused rotation must leave no old key file behind, since such a file is what makes a
    // later rotation be refused.
    EXPECT_FALSE(fs::exists(fresh / ".config/wendle/signing.key.old"));
}

// A new author's first walk: a key, a plugin, a look, a package.
TEST(PluginProcess, NewCheckAndPackAsANewUserRunsThem)
{
    wendle_test::TempDir home;
    fs::path const key = home / ".config/wendle/signing.key";
    Exit const keygen = run_wendle(home, "plugin keygen");
    ASSERT_EQ(keygen.code, 0) << keygen.err;
    std::optional<Printed> const printed = printed_key(keygen.out, key);
    ASSERT_TRUE(printed);

    Exit const made = run_wendle(home, "plugin new you.word-goal");
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_EQ(made.out, "Made you.word-goal. Next: wendle plugin dev you.word-goal\n");
    EXPECT_EQ(made.err, "");
    fs::path const folder = home / "you.word-goal";
    // Python's tomllib reads the manifest independently of wendle's own reading of it. From the id
    // you.word-goal the name becomes “Word goal” and the author “you”.
    EXPECT_EQ(output_of("python3 -c \"import tomllib,sys; m=tomllib.load(open(sys.argv[1],'rb')); "
                        "print(m['id'], m['name'], m['author'], m['main'], m['permissions'])\" '"
                  + (folder / "plugin.toml").string() + "'"),
        "you.word-goal Word goal you main.rn ['notes.read']\n");

    // Made again: refused, and what is there is left as it was.
    std::string const manifest = read(folder / "plugin.toml");
    Exit const again = run_wendle(home, "plugin new you.word-goal");
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "wendle plugin new: you.word-goal is there already\n");
    EXPECT_EQ(read(folder / "plugin.toml"), manifest);

    Exit const checked = run_wendle(home, "plugin check .", folder);
    ASSERT_EQ(checked.code, 0) << checked.err;
    EXPECT_EQ(checked.out, "Word goal 0.1.0 is ready to pack\n");
    EXPECT_EQ(checked.err, "");
    // Without a path, check takes the working folder, so the output is the same as for “.”.
    EXPECT_EQ(run_wendle(home, "plugin check", folder).out, checked.out);

    Exit const packed = run_wendle(home, "plugin pack .", folder);
    ASSERT_EQ(packed.code, 0) << packed.err;
    fs::path const package = folder / "you.word-goal-0.1.0.wendle-plugin";
    ASSERT_TRUE(fs::exists(package));
    std::uintmax_t const size = fs::file_size(package);
    // The size is rounded up to whole KiB: 1 to 1024 bytes print as 1, 1025 bytes as 2.
    EXPECT_EQ(packed.out,
        "Packed ./you.word-goal-0.1.0.wendle-plugin (" + std::to_string((size + 1023) / 1024) + " KiB), signed by key "
            + printed->fingerprint + "\n");
    EXPECT_EQ(packed.err, "");
    expect_no_seed(packed, key);

    // Run from the home folder this time, so the plugin and --out are both relative to it, and
    // neither dist nor dist/new exists yet.
    Exit const plain = run_wendle(home, "plugin pack you.word-goal --unsigned --out dist/new");
    ASSERT_EQ(plain.code, 0) << plain.err;
    fs::path const unsigned_package = home / "dist/new/you.word-goal-0.1.0.wendle-plugin";
    EXPECT_EQ(plain.out,
        "Packed dist/new/you.word-goal-0.1.0.wendle-plugin ("
            + std::to_string((fs::file_size(unsigned_package) + 1023) / 1024) + " KiB), unsigned\n");

    std::string const listed = output_of("unzip -l '" + package.string() + "'");
    // The space before and the newline after each name make it a whole entry at the end of a
    // listing line, so a longer name that ends the same way, or a file in a subfolder, does not
    // match.
    for (char const* entry : { " PACKAGE\n", " SIGNATURE\n", " plugin.toml\n", " main.rn\n", " README.md\n" })
        EXPECT_NE(listed.find(entry), std::string::npos) << entry << listed;
    std::string const unsigned_listed = output_of("unzip -l '" + unsigned_package.string() + "'");
    EXPECT_NE(unsigned_listed.find(" PACKAGE\n"), std::string::npos);
    EXPECT_EQ(unsigned_listed.find(" SIGNATURE\n"), std::string::npos);

    // The signature verifies with the public key keygen printed.
    auto const verified = judged(key, { package });
    EXPECT_EQ(verified.at("verified " + package.string()), printed->public_key);
}

// No keygen is run here, so this home has no key file and a key can only come from
// WENDLE_SIGNING_KEY. The refused rows come before the one that packs.
TEST(PluginProcess, PackFindsItsKeyOrWritesNothing)
{
    wendle_test::TempDir home;
    ASSERT_EQ(run_wendle(home, "plugin new you.word-goal").code, 0);
    fs::path const folder = home / "you.word-goal";
    std::string const no_key
        = "wendle plugin pack: there's no key to sign with: make one with wendle plugin keygen, or pack --unsigned\n";
    std::string const seed = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
    struct Case {
        std::string env;
        int code;
        std::string err;
    };
    // “zz” is both not hex and too short, and is reported as not hex, so the digits are judged
    // before the length. Cutting the seed to 62 digits leaves valid hex that is two short.
    Case const cases[] = {
        { "", 1, no_key },
        { "WENDLE_SIGNING_KEY=zz", 1, "wendle plugin pack: WENDLE_SIGNING_KEY: that isn't hex\n" },
        { "WENDLE_SIGNING_KEY=" + seed.substr(0, 62), 1,
            "wendle plugin pack: WENDLE_SIGNING_KEY: a key is 64 hex digits\n" },
        { "WENDLE_SIGNING_KEY=", 1, "wendle plugin pack: WENDLE_SIGNING_KEY: a key is 64 hex digits\n" },
        // The first key of Ed25519's test vectors, whose fingerprint this is.
        { "WENDLE_SIGNING_KEY=" + seed, 0, "" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.env);
        // Removed before each row, so a dist folder found afterwards can only come from this run.
        fs::remove_all(home / "dist");
        Exit const e = run_wendle(home, "plugin pack --out dist you.word-goal", std::nullopt, c.env);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.err, c.err);
        if (c.code != 0) {
            EXPECT_EQ(e.out, "");
            // Not even the out folder.
            EXPECT_FALSE(fs::exists(home / "dist"));
            continue;
        }
        // The fingerprint is worked out here from the matching public key: the first 16 hex digits
        // of its SHA-256, cut at 0, 4, 8 and 12 into groups of four. print ends it with a newline,
        // as pack's line ends, so the two can be compared as they are.
        std::string const fp
            = output_of("python3 -c \"import hashlib; d=hashlib.sha256(bytes.fromhex("
                        "'d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a')).hexdigest(); "
                        "print(' '.join(d[i:i+4] for i in range(0,16,4)))\"");
        EXPECT_TRUE(e.out.ends_with("), signed by key " + fp)) << e.out;
    }
    // A folder without a plugin: its problems, under the path as given.
    wendle_test::TempDir empty;
    Exit const nothing = run_wendle(home, "plugin check", empty.path());
    EXPECT_EQ(nothing.code, 1);
    EXPECT_EQ(nothing.out, "");
    EXPECT_EQ(nothing.err, "wendle plugin check: . has problems:\n  - there's no plugin.toml in its folder\n");
    // --unsigned takes the missing key out of play, so the only thing left to refuse is the
    // folder.
    Exit const unsigned_nothing = run_wendle(home, "plugin pack --unsigned", empty.path());
    EXPECT_EQ(unsigned_nothing.code, 1);
    EXPECT_EQ(unsigned_nothing.err, "wendle plugin pack: . has problems:\n  - there's no plugin.toml in its folder\n")
        << "pack refuses what check refuses, in its words";
}

// Every file below a folder with its bytes, to tell that nothing changed.
std::map<std::string, std::string> files_below(fs::path const& folder)
{
    // Keys are paths relative to the folder. Folders are not recorded, so an empty one appearing
    // or going away would not show.
    std::map<std::string, std::string> files;
    for (auto const& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = read(entry.path());
    }
    return files;
}

// What signers_replay.py finds in a log: its changes, then "signers …".
std::vector<std::string> replayed(fs::path const& folder)
{
    // The plugin id is fixed, so this works only for the logs of you.word-goal. Errors from the
    // script come back as lines and make the comparison fail.
    std::string const script = wendle_test::source_path("tests/wendle/tools/signers_replay.py").string();
    std::istringstream lines(
        output_of("python3 '" + script + "' you.word-goal '" + (folder / "signers.toml").string() + "' 2>&1"));
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    return got;
}

// Rewrites the first version = "…" in the manifest. The text through the opening quote is 11
// characters, so the search for the closing one starts at at + 11; for version = "0.1.0" it is
// found at at + 16, and 17 characters are replaced. The line has to be there: with no match,
// replace throws. The output stream is a temporary, closed at the end of its statement, so the
// next run reads the whole new text.
void set_version(fs::path const& folder, std::string const& version)
{
    std::string text = read(folder / "plugin.toml");
    std::size_t const at = text.find("version = \"");
    text.replace(at, text.find('"', at + 11) + 1 - at, "version = \"" + version + "\"");
    std::ofstream(folder / "plugin.toml", std::ios::binary) << text;
}

// An author's whole road: a key, a teammate, packages, installs, a new key
// and an update a stranger signed.
TEST(PluginProcess, SignersInstallsAndAHandOver)
{
    // The steps build on each other in one home: the installed version, the pinned signers and the
    // grants file left by one are the starting point of the next. Packing runs inside the plugin's
    // folder with --out ../vN, which puts each version in its own folder under home.
    wendle_test::TempDir home;
    fs::path const config = home / ".config/wendle";
    fs::path const key = config / "signing.key";
    // The teammate is known by a public key alone, while the stranger is given as a seed, because
    // only the stranger has to sign something here.
    std::string const teammate = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
    std::string const stranger_seed = "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7";

    Exit const keygen = run_wendle(home, "plugin keygen");
    std::optional<Printed> const mine = printed_key(keygen.out, key);
    ASSERT_TRUE(mine) << keygen.out << keygen.err;
    ASSERT_EQ(run_wendle(home, "plugin new you.word-goal").code, 0);
    fs::path const folder = home / "you.word-goal";

    Exit const none = run_wendle(home, "plugin signers list", folder);
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.out,
        "Word goal has no signers.toml: its updates have to be signed by the key its first package was signed with "
        "(yours is "
            + mine->fingerprint + ").\n");

    // The key is given in capitals and groups of eight; it comes back in the log below in
    // lowercase without spaces, which is the form teammate holds.
    Exit const added = run_wendle(
        home, "plugin signers add '3D4017C3 E843895A 92B70AA7 4D1B7EBC 9C982CCF 2EC4968C C0CD55F1 2AF4660C'", folder);
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(added.out,
        "39f7 13d0 a644 253f may sign its updates now. Pack and publish a version with signers.toml for it to "
        "count.\n");
    // Each change reads number, action, key concerned, key that made the change. The first add
    // also started the log by entering the author's own key, so one command gives two changes.
    EXPECT_EQ(replayed(folder),
        (std::vector<std::string> { "1 add " + mine->public_key + " " + mine->public_key,
            "2 add " + teammate + " " + mine->public_key, "signers " + mine->public_key + " " + teammate }));
    Exit const listed = run_wendle(home, "plugin signers list", folder);
    EXPECT_EQ(listed.out,
        "Keys that may sign Word goal's updates:\n  " + mine->fingerprint + "  " + mine->public_key
            + "  (you)\n  39f7 13d0 a644 253f  " + teammate + "\n");

    // Version 0.1.0, installed, and again.
    ASSERT_EQ(run_wendle(home, "plugin pack --out ../v1", folder).code, 0);
    fs::path const v1 = home / "v1/you.word-goal-0.1.0.wendle-plugin";
    fs::path const installed = config / "plugins/you.word-goal";
    std::string const installed_line = "Installed Word goal 0.1.0 (signed; its key is " + mine->fingerprint + ") in "
        + installed.string() + ". Open wendle to turn it on.\n";
    Exit const first = run_wendle(home, "plugin install v1/you.word-goal-0.1.0.wendle-plugin");
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, installed_line);
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(run_wendle(home, "plugin install '" + v1.string() + "'").out, installed_line);
    {
        // A window open on this config folder holds its lock, and takes the plugin up at once.
        int const lock = ::open((config / "instance.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(lock, 0);
        // With LOCK_NB a lock held elsewhere fails the test at once instead of making it wait.
        // O_CLOEXEC keeps the descriptor out of the programs started meanwhile, so the close below
        // really gives the lock up.
        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(run_wendle(home, "plugin install '" + v1.string() + "'").out,
            "Installed Word goal 0.1.0 (signed; its key is " + mine->fingerprint + ") in " + installed.string()
                + ". wendle is open: turn it on under Settings, Plugins.\n");
        ::close(lock);
    }

    // 0.2.0: an older one then needs --downgrade.
    set_version(folder, "0.2.0");
    ASSERT_EQ(run_wendle(home, "plugin pack --out ../v2", folder).code, 0);
    fs::path const v2 = home / "v2/you.word-goal-0.2.0.wendle-plugin";
    ASSERT_EQ(run_wendle(home, "plugin install '" + v2.string() + "'").code, 0);
    Exit const older = run_wendle(home, "plugin install '" + v1.string() + "'");
    EXPECT_EQ(older.code, 1);
    EXPECT_EQ(older.err,
        "wendle plugin install: you.word-goal: it's version 0.1.0, older than the 0.2.0 you have (--downgrade "
        "installs it anyway)\n");
    EXPECT_EQ(run_wendle(home, "plugin install --downgrade '" + v1.string() + "'").out, installed_line);
    // Puts 0.2.0 back, so that what follows is an upgrade from it.
    ASSERT_EQ(run_wendle(home, "plugin install '" + v2.string() + "'").code, 0);

    // A new key, and the plugin handed over to it.
    std::string const old_seed = read(key);
    Exit const rotated = run_wendle(home, "plugin keygen --rotate");
    std::optional<Printed> const newer = printed_key(rotated.out, key);
    ASSERT_TRUE(newer) << rotated.out << rotated.err;
    // Both keys take part: the old one adds the new, then the new one removes the old. That makes
    // two changes on top of the two from signers add, and with the closing signers line five lines
    // in all.
    Exit const handed = run_wendle(home, "plugin signers rotate", folder);
    ASSERT_EQ(handed.code, 0) << handed.err;
    EXPECT_EQ(handed.out,
        "Word goal hands over from your old key (" + mine->fingerprint + ") to your new one (" + newer->fingerprint
            + "). Pack and publish it: from then on only the new key can sign its updates.\n");
    std::vector<std::string> const chain = replayed(folder);
    ASSERT_EQ(chain.size(), 5u);
    EXPECT_EQ(chain[2], "3 add " + newer->public_key + " " + mine->public_key);
    EXPECT_EQ(chain[3], "4 remove " + mine->public_key + " " + newer->public_key);
    EXPECT_EQ(chain[4], "signers " + teammate + " " + newer->public_key);
    Exit const after = run_wendle(home, "plugin signers list", folder);
    EXPECT_NE(after.out.find(newer->public_key + "  (you)\n"), std::string::npos) << after.out;
    EXPECT_EQ(read(config / "signing.key.old"), old_seed);

    set_version(folder, "0.3.0");
    ASSERT_EQ(run_wendle(home, "plugin pack --out ../v3", folder).code, 0);
    // This package is signed by a key that didn't sign the installed 0.2.0; the log in the
    // plugin's folder links the two, which is what the stranger's package further on lacks.
    Exit const third = run_wendle(home, "plugin install v3/you.word-goal-0.3.0.wendle-plugin");
    ASSERT_EQ(third.code, 0) << third.err;
    EXPECT_EQ(third.out,
        "Installed Word goal 0.3.0 (signed; its key is " + newer->fingerprint + ") in " + installed.string()
            + ". Open wendle to turn it on.\n");

    // 0.4.0 signed by a stranger, without the log: refused, nothing changed.
    fs::path const forged = home / "forged";
    fs::copy(folder, forged, fs::copy_options::recursive);
    // Without the log the copy has nothing that ties it to the author's keys, and the higher
    // version set below rules out a refusal as a downgrade, so the key is the reason left.
    fs::remove(forged / "signers.toml");
    for (auto const& entry : fs::directory_iterator(forged)) {
        if (entry.path().extension() == ".wendle-plugin")
            fs::remove(entry.path());
    }
    set_version(forged, "0.4.0");
    ASSERT_EQ(run_wendle(home, "plugin pack --out ../v4", forged, "WENDLE_SIGNING_KEY=" + stranger_seed).code, 0);
    auto const before = files_below(installed);
    std::string const grants_before = read(config / "plugins/grants.toml");
    Exit const stranger = run_wendle(home, "plugin install v4/you.word-goal-0.4.0.wendle-plugin");
    EXPECT_EQ(stranger.code, 1);
    EXPECT_TRUE(stranger.err.starts_with(
        "wendle plugin install: you.word-goal: it's signed by a key the version you have doesn't trust (dac0 73e0 "
        "123b dea5): "))
        << stranger.err;
    EXPECT_EQ(files_below(installed), before);
    EXPECT_EQ(read(config / "plugins/grants.toml"), grants_before);

    // A grants file that doesn't read stops an install before anything changes.
    std::ofstream(config / "plugins/grants.toml") << "[[[ not toml";
    Exit const unreadable = run_wendle(home, "plugin install '" + v2.string() + "'");
    EXPECT_EQ(unreadable.code, 1);
    // v2 is also older than the installed 0.3.0, yet the message is about the grants file, so
    // trouble with that file is reported ahead of a downgrade.
    EXPECT_EQ(unreadable.err,
        "wendle plugin install: couldn't read " + (config / "plugins/grants.toml").string()
            + ": it isn't a grants file wendle can read\n");
    EXPECT_EQ(files_below(installed), before);
    Exit const kept = run_wendle(home, "plugin uninstall you.word-goal");
    EXPECT_EQ(kept.code, 1);
    EXPECT_TRUE(fs::exists(installed));
    EXPECT_EQ(read(config / "plugins/grants.toml"), "[[[ not toml");
    // Puts the saved grants back, since the uninstalls that follow need a file that reads.
    std::ofstream(config / "plugins/grants.toml") << grants_before;

    // Removed keeping its data: the grant and pinned signers go all the same.
    fs::create_directories(config / "plugin-data/you.word-goal");
    std::ofstream(config / "plugin-data/you.word-goal/store.toml") << "";
    // Makes sure the id was in the grants at all; otherwise its absence after the uninstall would
    // prove nothing.
    ASSERT_NE(grants_before.find("you.word-goal"), std::string::npos);
    Exit const keeping = run_wendle(home, "plugin uninstall you.word-goal --keep-data");
    ASSERT_EQ(keeping.code, 0) << keeping.err;
    EXPECT_EQ(keeping.out, "Removed you.word-goal; its data is kept\n");
    EXPECT_EQ(keeping.err, "");
    EXPECT_FALSE(fs::exists(installed));
    EXPECT_TRUE(fs::exists(config / "plugin-data/you.word-goal/store.toml"));
    EXPECT_EQ(read(config / "plugins/grants.toml").find("you.word-goal"), std::string::npos);

    // With nothing pinned, the stranger's package goes in; then removed with its data.
    ASSERT_EQ(run_wendle(home, "plugin install v4/you.word-goal-0.4.0.wendle-plugin").code, 0);
    // The plugin-data folder kept by the earlier uninstall is still there, so this run has data to
    // remove.
    Exit const gone = run_wendle(home, "plugin uninstall you.word-goal");
    ASSERT_EQ(gone.code, 0) << gone.err;
    EXPECT_EQ(gone.out, "Removed you.word-goal and its data\n");
    EXPECT_FALSE(fs::exists(config / "plugin-data/you.word-goal"));
    Exit const again = run_wendle(home, "plugin uninstall you.word-goal");
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.err, "wendle plugin uninstall: you.word-goal isn't installed\n");
}

// With a window open on the config folder, the install says what that window
// does with the new version: one running the plugin reloads it (under the
// grant it has, when the new version asks for more), one that isn't running
// it leaves it to be turned on.
TEST(PluginProcess, InstallWithTheWindowOpenSaysWhatTheWindowDoes)
{
    wendle_test::TempDir home;
    fs::path const config = home / ".config/wendle";
    fs::path const folder = home / "you.other";
    fs::path const installed = config / "plugins/you.other";
    fs::path const grants_file = config / "plugins/grants.toml";
    ASSERT_EQ(run_wendle(home, "plugin new you.other").code, 0);
    // Packs the source at the given version and returns the arguments that install it. The folder
    // is packed as it stands, so edits to its manifest go in too. It uses EXPECT because gtest's
    // ASSERT can't stand in a function that returns a value.
    auto pack = [&](std::string const& version) {
        set_version(folder, version);
        Exit const packed = run_wendle(home, "plugin pack --unsigned you.other");
        EXPECT_EQ(packed.code, 0) << packed.err;
        return "plugin install you.other-" + version + ".wendle-plugin";
    };
    // Loads the grants afresh each time, as an install may have written the file since the last
    // change.
    auto grants = [&](auto change) {
        wendle_plugin::grants::Grants kept = wendle_plugin::grants::Grants::load(grants_file);
        change(kept);
        ASSERT_TRUE(wendle_plugin::grants::save(grants_file, kept));
    };
    // Approves what the installed folder's manifest asks for, so it has to run after the install
    // of the version it is meant for.
    auto approve = [&](wendle_plugin::grants::Grants& kept) {
        std::vector<std::string> missing;
        wendle_plugin::installed::Checked manifest = wendle_plugin::installed::read_folder(installed, missing);
        ASSERT_TRUE(manifest);
        kept.approve(*manifest);
    };
    std::string const first = pack("0.1.0");
    // Comes before the lock is taken, because the config folder has to exist for the lock file to
    // be created in it.
    ASSERT_EQ(run_wendle(home, first).code, 0);

    int const lock = ::open((config / "instance.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    std::string const lead = "Installed Other ";
    std::string const in = " (unsigned) in " + installed.string() + ". ";
    std::string const turn_on = "wendle is open: turn it on under Settings, Plugins.\n";
    // Never approved: the window doesn't run it.
    EXPECT_EQ(run_wendle(home, first).out, lead + "0.1.0" + in + turn_on);
    // Approved and on: the window reloads it, nothing to turn on.
    grants(approve);
    EXPECT_EQ(run_wendle(home, first).out,
        lead + "0.1.0" + in + "wendle is open and reloads it as this version: nothing needs turning on.\n");
    // A version asking for more runs under what was allowed before.
    std::string manifest = read(folder / "plugin.toml");
    // The 14 characters replaced are the whole list: 10 for notes.read and 4 for its quotes and
    // brackets. pack() changes only the version, so the added permission is in both 0.2.0 and
    // 0.3.0.
    manifest.replace(manifest.find("[\"notes.read\"]"), 14, "[\"notes.read\", \"notes.write\"]");
    std::ofstream(folder / "plugin.toml", std::ios::binary) << manifest;
    EXPECT_EQ(run_wendle(home, pack("0.2.0")).out,
        lead + "0.2.0" + in
            + "wendle is open and reloads it as this version with what you allowed before; review what it asks "
              "for more under Settings, Plugins.\n");
    // Switched off: left off.
    grants([&](wendle_plugin::grants::Grants& kept) {
        // Approving the installed 0.2.0 in full first leaves the off switch as the only thing that
        // keeps the window from running it.
        approve(kept);
        kept.set_enabled("you.other", false);
    });
    EXPECT_EQ(run_wendle(home, pack("0.3.0")).out, lead + "0.3.0" + in + turn_on);
    ::close(lock);
}

TEST(PluginProcess, InstallRefusesWhatItCantTrustOrRead)
{
    wendle_test::TempDir home;
    ASSERT_EQ(run_wendle(home, "plugin new you.other").code, 0);
    Exit const packed = run_wendle(home, "plugin pack --unsigned you.other");
    ASSERT_EQ(packed.code, 0) << packed.err;
    fs::path const package = home / "you.other-0.1.0.wendle-plugin";
    Exit const plain = run_wendle(home, "plugin install you.other-0.1.0.wendle-plugin");
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.out,
        "Installed Other 0.1.0 (unsigned) in " + (home / ".config/wendle/plugins/you.other").string()
            + ". Open wendle to turn it on.\n");

    struct Case {
        std::string args;
        std::string err; ///< exact, or a prefix when it ends in "…"
    };
    std::string bytes = read(package);
    // A package is a zip, whose directory of entries stands at the end, so the first half alone
    // can't be read as one.
    std::ofstream(home / "cut.wendle-plugin", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    Case const cases[] = {
        { "plugin install nosuch.wendle-plugin",
            "wendle plugin install: couldn't read nosuch.wendle-plugin: No such file or directory\n" },
        { "plugin install cut.wendle-plugin", "wendle plugin install: it can't be installed:\n  - …" },
        { "plugin uninstall NotAnId",
            "wendle plugin uninstall: “NotAnId” isn't a plugin id: the author's name and the plugin's, like "
            "author.plugin-name, in lowercase\n" },
        { "plugin dev nowhere", "wendle plugin dev: …" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.args);
        Exit const e = run_wendle(home, c.args);
        EXPECT_EQ(e.code, 1);
        EXPECT_EQ(e.out, "");
        if (c.err.ends_with("…"))
            EXPECT_EQ(e.err.substr(0, c.err.size() - 3), c.err.substr(0, c.err.size() - 3));
        else
            EXPECT_EQ(e.err, c.err);
    }
    EXPECT_TRUE(fs::exists(home / ".config/wendle/plugins/you.other/plugin.toml"));

    // A development folder is linked in under its id.
    ASSERT_EQ(run_wendle(home, "plugin new you.word-goal p").code, 0);
    Exit const linked = run_wendle(home, "plugin dev ./p");
    ASSERT_EQ(linked.code, 0) << linked.err;
    EXPECT_EQ(linked.out,
        "Word goal is linked into wendle's plugins. Turn it on under Settings, Plugins; wendle reloads it each time "
        "you save one of its files.\n");
    // The link holds a full resolved path, though the command was given ./p, so it doesn't depend
    // on the folder the command was run from.
    EXPECT_EQ(fs::read_symlink(home / ".config/wendle/plugins/you.word-goal"), fs::canonical(home / "p"));
    // Linking a folder that is already linked is accepted, and without a path the working folder
    // is meant.
    Exit const linked_from_inside = run_wendle(home, "plugin dev", home / "p");
    EXPECT_EQ(linked_from_inside.code, 0) << linked_from_inside.err;
}

// Removing a plugin with its data takes its kept secrets out of the
// keychain; keeping its data leaves them; keychain trouble is a warning.
TEST(PluginProcess, UninstallRemovesTheKeptSecretsWithTheData)
{
    wendle_test::TempDir home;
    fs::path const config = home / ".config/wendle";
    // No Secret Service reaches a program started with only HOME and PATH:
    // its secrets are in the file store.
    wendle_app::keychain::FileStore store(home / ".local/share/wendle/keychain");
    // Puts the plugin and one secret in place: the secret's name in store.toml, its value in the
    // keychain under id/name. It runs again before each part because an uninstall takes the link
    // away. That p can be linked again also shows that an uninstall leaves the author's folder
    // alone.
    auto installed_with_a_secret = [&] {
        ASSERT_EQ(run_wendle(home, "plugin dev p").code, 0);
        fs::create_directories(config / "plugin-data/you.word-goal");
        std::ofstream(config / "plugin-data/you.word-goal/store.toml")
            << "version = \"1.0.0\"\nsecrets = [\"token\"]\n";
        ASSERT_TRUE(store.set("you.word-goal/token", "s3cret"));
    };
    ASSERT_EQ(run_wendle(home, "plugin new you.word-goal p").code, 0);

    installed_with_a_secret();
    Exit const keeping = run_wendle(home, "plugin uninstall --keep-data you.word-goal");
    ASSERT_EQ(keeping.code, 0) << keeping.err;
    EXPECT_EQ(keeping.err, "");
    // get() can fail, and can also succeed without finding the secret. value_or turns a failure
    // into “not found”, so both fail the comparison.
    EXPECT_EQ(store.get("you.word-goal/token").value_or(std::nullopt), std::optional<std::string>("s3cret"));

    installed_with_a_secret();
    Exit const removing = run_wendle(home, "plugin uninstall you.word-goal");
    ASSERT_EQ(removing.code, 0) << removing.err;
    EXPECT_EQ(removing.out, "Removed you.word-goal and its data\n");
    EXPECT_EQ(removing.err, "");
    auto const after = store.get("you.word-goal/token");
    // Here the two are told apart: a keychain that couldn't be read would give no secret either,
    // so the read has to succeed before the missing value counts.
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, std::nullopt);
    EXPECT_FALSE(fs::exists(config / "plugin-data/you.word-goal"));

    // A keychain that can't be opened: said, and the plugin goes all the
    // same; its store, the one list of its secrets, stays with its data.
    installed_with_a_secret();
    fs::remove_all(home / ".local/share/wendle");
    // A regular file where the keychain's parent folder should be keeps the store below it from
    // being opened.
    std::ofstream(home / ".local/share/wendle") << "not a folder";
    Exit const troubled = run_wendle(home, "plugin uninstall you.word-goal");
    EXPECT_EQ(troubled.code, 0);
    EXPECT_EQ(troubled.out, "Removed you.word-goal; its data is kept\n");
    EXPECT_TRUE(troubled.err.starts_with("wendle plugin uninstall: ")) << troubled.err;
    // The leading newline means this has to start a later line, after a first warning with the
    // same prefix.
    EXPECT_NE(troubled.err.find("\nwendle plugin uninstall: its secrets couldn't all be removed from the keychain, so "
                                "its data is kept: "),
        std::string::npos)
        << troubled.err;
    EXPECT_FALSE(fs::exists(config / "plugins/you.word-goal"));
    EXPECT_TRUE(fs::exists(config / "plugin-data/you.word-goal/store.toml"));
}

} // namespace plugin_tests
