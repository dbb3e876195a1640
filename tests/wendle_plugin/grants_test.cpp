/*
 * Tests how approvals of plugins are stored, compared and enforced. A Grants value is written as
 * TOML and read back, a manifest is held against it to find what still has to be asked, and an
 * approved manifest yields a gate that answers permission, URL and socket checks. The file tests
 * share one sample value, which differently written texts must all load as. Most other tests
 * change one Grants step by step, so each expectation rests on the state that the lines above it
 * left behind.
 */
#include "wendle_plugin/grants.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "support/temp_dir.hpp"
#include "wendle_shared/ascii.hpp"

namespace grants_tests {

using wendle_plugin::grants::Grant;
using wendle_plugin::grants::Grants;
using wendle_plugin::grants::Request;
using wendle_plugin::manifest::Manifest;
using wendle_plugin::manifest::PluginId;
using wendle_plugin::permission::Permission;
using wendle_plugin::signers::Mark;
using wendle_plugin::signers::Trust;
namespace fs = std::filesystem;

Manifest manifest_of(std::string_view id, std::string_view lines, bool script = true)
{
    // A TOML key after a table header belongs to that table, so the order matters: the fixed
    // top-level keys come first, lines may start with further top-level keys such as permissions
    // and go on to tables such as [net], and [contributes] comes last.
    std::string text = "id = \"" + std::string(id)
        + "\"\nname = \"Acme Tools\"\nversion = \"1.2.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n"
        + (script ? "main = \"main.rn\"\n" : "") + std::string(lines) + "\n"
        + (script ? "" : "[contributes]\nthemes = [\"dusk.toml\"]\n");
    auto manifest = Manifest::parse(text);
    if (!manifest) {
        // ADD_FAILURE only records the failure and goes on. A function that returns a value can't
        // use ASSERT_TRUE, and there is no manifest to return, so the run ends here with the text
        // and the first error shown.
        ADD_FAILURE() << text << manifest.error().front();
        std::abort();
    }
    return *manifest;
}

std::string read_file(fs::path const& path)
{
    // Binary mode keeps every byte as it is on disk, since the tests compare whole files. A file
    // that can't be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What python3's tomllib reads from a file, as sorted JSON.
std::string tomllib_json(fs::path const& path)
{
    // The script stands in single quotes for the shell and therefore uses only double quotes
    // itself; the path is quoted the same way and must not hold a single quote. Sorted keys make
    // the output independent of the order of tables in the file.
    std::string const command
        = "python3 -c 'import json, sys, tomllib; print(json.dumps(tomllib.load(open(sys.argv[1], "
          "\"rb\")), sort_keys=True))' '"
        + path.string() + "'";
    std::string out;
    // If the command can't be started the result stays empty, which fails the caller's comparison
    // instead of passing unnoticed.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Covers the forms the file can hold: a plugin with every field filled and one with empty lists, a
// permission name no build knows, and signers as a single key, a list of keys, and a Trust with
// and without a Mark. The quote in the head forces the writer to escape it.
Grants sample()
{
    Grants grants;
    grants.plugins["acme.tools"] = Grant { "1.2.0", true, { "notes.read", "net", "zz.unknown" },
        { "api.acme.dev", "*.acme.dev:8080" }, { "run:db" }, { { "acme.board", { "notes.write", "editor" } } } };
    grants.plugins["acme.board"] = Grant { "0.1.0-beta+7", false, {}, {}, {}, {} };
    grants.signers["acme.old"] = std::string("key-a");
    grants.signers["acme.older"] = std::vector<std::string> { "key-b", "key-c" };
    grants.signers["acme.tools"] = Trust { { "key-d" }, Mark { 42, "h\"ead" } };
    grants.signers["acme.board"] = Trust { { "key-e", "key-f" }, std::nullopt };
    return grants;
}

TEST(GrantsFile, IsWrittenInItsLayoutAndReadsBackAsWritten)
{
    // Even with nothing approved, the comment line and both table headers are written.
    auto empty = Grants {}.to_text();
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty,
        "# What you approved for each plugin. Delete a plugin's table to be asked again.\n\n[plugins]\n\n[signers]\n");

    auto text = sample().to_text();
    ASSERT_TRUE(text) << text.error().message();
    // Plugins, signers and permissions come out sorted, while hosts keep the order they were given
    // in: "*.acme.dev:8080" would sort before "api.acme.dev" but stays second. A signer keeps the
    // shape it was stored in, so "acme.old" remains a bare string, and a missing Mark leaves out
    // the log key.
    EXPECT_EQ(*text, R"(# What you approved for each plugin. Delete a plugin's table to be asked again.

[plugins]

[plugins."acme.board"]
version = "0.1.0-beta+7"
enabled = false
permissions = []
hosts = []
sockets = []
heard = {}

[plugins."acme.tools"]
version = "1.2.0"
enabled = true
permissions = ["net", "notes.read", "zz.unknown"]
hosts = ["api.acme.dev", "*.acme.dev:8080"]
sockets = ["run:db"]
heard = { "acme.board" = ["editor", "notes.write"] }

[signers]
"acme.board" = { keys = ["key-e", "key-f"] }
"acme.old" = "key-a"
"acme.older" = ["key-b", "key-c"]
"acme.tools" = { keys = ["key-d"], log = { changes = 42, head = "h\"ead" } }
)");
    // Unknown permission names must survive the round trip, or saving would silently drop them
    // from a file.
    EXPECT_EQ(Grants::from_text(*text), sample());

    wendle_test::TempDir dir;
    fs::path const path = dir.write("grants.toml", *text);
    // Reading with an independent TOML parser shows that the text is valid TOML and not merely
    // something this reader accepts. The last newline comes from Python's print.
    EXPECT_EQ(tomllib_json(path),
        R"({"plugins": {"acme.board": {"enabled": false, "heard": {}, "hosts": [], "permissions": [], "sockets": [], )"
        R"("version": "0.1.0-beta+7"}, "acme.tools": {"enabled": true, "heard": {"acme.board": ["editor", )"
        R"("notes.write"]}, "hosts": ["api.acme.dev", "*.acme.dev:8080"], "permissions": ["net", "notes.read", )"
        R"("zz.unknown"], "sockets": ["run:db"], "version": "1.2.0"}}, "signers": {"acme.board": {"keys": ["key-e", )"
        R"("key-f"]}, "acme.old": "key-a", "acme.older": ["key-b", "key-c"], "acme.tools": {"keys": ["key-d"], )"
        R"("log": {"changes": 42, "head": "h\"ead"}}}})"
        "\n");
}

TEST(GrantsFile, AHandWrittenFileLoadsTheSame)
{
    // The same data as inline tables, with permissions in another order and the quote held in a
    // TOML literal string, where it needs no escape. "acme.board" names only version and enabled,
    // so the absent lists must load as empty.
    std::string const inline_tables = R"(
[plugins]
"acme.tools" = { version = "1.2.0", enabled = true, permissions = ["zz.unknown", "net", "notes.read"], hosts = ["api.acme.dev", "*.acme.dev:8080"], sockets = ["run:db"], heard = { "acme.board" = ["notes.write", "editor"] } }
"acme.board" = { version = "0.1.0-beta+7", enabled = false }
[signers]
"acme.old" = "key-a"
"acme.older" = ["key-b", "key-c"]
"acme.tools" = { keys = ["key-d"], log = { changes = 42, head = 'h"ead' } }
"acme.board" = { keys = ["key-e", "key-f"] }
)";
    EXPECT_EQ(Grants::from_text(inline_tables), sample());

    // The same data again with full tables and dotted keys. The keys "unknown" and "also" show
    // that extra names are ignored, both at the top level and inside a plugin's table.
    std::string const dotted = R"(
unknown = 3
[plugins."acme.tools"]
version = "1.2.0"
enabled = true
permissions = ["notes.read", "net", "zz.unknown"]
hosts = ["api.acme.dev", "*.acme.dev:8080"]
sockets = ["run:db"]
also = 1
heard."acme.board" = ["notes.write", "editor"]
[plugins."acme.board"]
version = "0.1.0-beta+7"
enabled = false
[signers]
"acme.old" = "key-a"
"acme.older" = ["key-b", "key-c"]
"acme.tools".keys = ["key-d"]
"acme.tools".log = { changes = 42, head = 'h"ead' }
"acme.board" = { keys = ["key-e", "key-f"] }
)";
    EXPECT_EQ(Grants::from_text(dotted), sample());
}

TEST(GrantsFile, AnythingOfAnotherShapeLoadsAsNoGrants)
{
    wendle_test::TempDir dir;
    // load doesn't report an error: a missing file gives the same empty Grants as an unreadable
    // one.
    EXPECT_EQ(Grants::load(dir / "missing.toml"), Grants {});
    // This smallest plugin table must load, so that the plugin entries in the list below fail
    // because of what each one leaves out or changes, not because of the base text.
    std::string const plugin = "[plugins.\"a.b\"]\nversion = \"1.0.0\"\nenabled = true\n";
    EXPECT_TRUE(Grants::from_text(plugin)) << "the fixture itself reads";
    // The cases go from broken syntax through missing required keys and wrong types to faulty
    // signers. A log needs keys beside it, and its changes must be present, not negative and
    // within a signed 64-bit integer: 9223372036854775808 is 2^63, one more than fits.
    char const* const bad[] = {
        "this isn't = = toml",
        "[plugins.\"a.b\"]\nenabled = true\n",
        "[plugins.\"a.b\"]\nversion = \"1.0.0\"\n",
        "[plugins.\"a.b\"]\nversion = 1\nenabled = true\n",
        "[plugins.\"a.b\"]\nversion = \"1.0.0\"\nenabled = true\npermissions = \"net\"\n",
        "[plugins.\"a.b\"]\nversion = \"1.0.0\"\nenabled = true\nheard = { \"c.d\" = [1] }\n",
        "plugins = 3\n",
        "[signers]\n\"a.b\" = 7\n",
        "[signers]\n\"a.b\" = [\"k\", 1]\n",
        "[signers]\n\"a.b\" = { log = { changes = 1, head = \"h\" } }\n",
        "[signers]\n\"a.b\" = { keys = [\"k\"], log = { changes = -1, head = \"h\" } }\n",
        "[signers]\n\"a.b\" = { keys = [\"k\"], log = { head = \"h\" } }\n",
        "[signers]\n\"a.b\" = { keys = [\"k\"], log = { changes = 9223372036854775808, head = \"h\" } }\n",
    };
    for (char const* text : bad) {
        // One wrong value rejects the whole text; the parts that are well formed aren't kept.
        EXPECT_FALSE(Grants::from_text(text)) << text;
        fs::path const path = dir.write("grants.toml", text);
        EXPECT_EQ(Grants::load(path), Grants {}) << text;
    }
}

TEST(GrantsFile, SavingSetsAnUnreadableFileAsideAndNeverWritesWhatCantBeRead)
{
    wendle_test::TempDir dir;
    fs::path const path = dir / "config/plugins/grants.toml";
    // save reports two things: whether it succeeded, and, inside that, the path an unreadable
    // earlier file was moved to, which is empty when there was none.
    auto saved = wendle_plugin::grants::save(path, sample());
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_FALSE(*saved) << "nothing to set aside";
    EXPECT_EQ(Grants::load(path), sample());

    // The appended line breaks the syntax of a file that still holds real approvals. Since load
    // then answers with empty Grants, a plain overwrite by the next save would lose them.
    std::string const edited = read_file(path) + "oops = = 1\n";
    dir.write("config/plugins/grants.toml", edited);
    Grants loaded = Grants::load(path);
    EXPECT_EQ(loaded, Grants {});
    loaded.plugins["a.b"] = Grant { "1.0.0", true, {}, {}, {}, {} };
    saved = wendle_plugin::grants::save(path, loaded);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(*saved);
    // The old text is kept beside the new file under the same name with ".unreadable" added.
    EXPECT_EQ(**saved, dir / "config/plugins/grants.toml.unreadable");
    EXPECT_EQ(read_file(**saved), edited) << "the approvals in it are kept";
    EXPECT_EQ(Grants::load(path), loaded);

    Grants too_far = loaded;
    // A Mark counts in unsigned 64 bits while a TOML integer is signed, so the upper half of the
    // range can't be written. The largest signed value still passes, and the next one, 2^63, makes
    // to_text fail.
    too_far.pin_signers(
        "a.b", Trust { { "k" }, Mark { std::uint64_t(std::numeric_limits<std::int64_t>::max()), "h" } });
    ASSERT_TRUE(too_far.to_text()) << "2^63 - 1 is an integer TOML holds";
    too_far.pin_signers("a.b", Trust { { "k" }, Mark { std::uint64_t(1) << 63, "h" } });
    EXPECT_FALSE(too_far.to_text());
    // A failure to render must come before the file on disk is touched, so the earlier grants are
    // still there afterwards.
    std::string const before = read_file(path);
    EXPECT_FALSE(wendle_plugin::grants::save(path, too_far));
    EXPECT_EQ(read_file(path), before) << "the file isn't replaced";
}

TEST(Grants, RequestAsksOnlyForWhatIsNotApproved)
{
    Grants grants;
    // A plugin without a script asks for nothing, even when its manifest lists permissions.
    EXPECT_FALSE(grants.request(manifest_of("acme.theme", "permissions = [\"notes.read\"]", false)));
    EXPECT_FALSE(Grants::everything(manifest_of("acme.theme", "permissions = [\"notes.read\"]", false)));

    Manifest const tools
        = manifest_of("acme.tools", "permissions = [\"ui\", \"notes.read\"]\n[net]\nhosts = [\"a.acme.dev\"]");
    auto asked = grants.request(tools);
    ASSERT_TRUE(asked);
    // Net isn't in the permissions list: naming a host is enough to ask for it. The last field is
    // true here, where the plugin has no grant yet, and false in the requests below, where it has
    // one.
    EXPECT_EQ(*asked,
        (Request { { Permission::NotesRead, Permission::Ui, Permission::Net }, { "a.acme.dev" }, {}, {}, true }));
    // With nothing approved, what is missing and everything the manifest asks for are the same.
    EXPECT_EQ(asked, Grants::everything(tools));

    grants.approve(tools);
    EXPECT_FALSE(grants.request(tools));
    grants.set_enabled("acme.tools", false);
    grants.plugins["acme.tools"].version = "0.0.1";
    EXPECT_FALSE(grants.request(tools)) << "version and switch play no part";
    Manifest const more = manifest_of("acme.tools",
        "permissions = [\"ui\", \"notes.read\"]\n[net]\nhosts = [\"a.acme.dev\", \"b.acme.dev\"]\n[ipc]\nsockets = "
        "[\"run:db\"]");
    // Only the difference is asked. Net and "a.acme.dev" are already approved, so the new host
    // appears without Net, while the first socket brings in Ipc.
    EXPECT_EQ(grants.request(more), (Request { { Permission::Ipc }, { "b.acme.dev" }, { "run:db" }, {}, false }));
    EXPECT_FALSE(grants.request(manifest_of("acme.tools", "permissions = [\"ui\"]"))) << "asking less is no request";

    // A name this build doesn't know approves nothing.
    grants.plugins["acme.tools"].permissions = { "notes.reads", "ui", "net" };
    // "notes.reads" is close to a real name but doesn't match it, so notes.read counts as missing
    // and is asked again; ui and net still hold.
    EXPECT_EQ(grants.request(tools), (Request { { Permission::NotesRead }, {}, {}, {}, false }));
}

TEST(Grants, HeardPluginsAreAskedForWhatTheyWereGranted)
{
    Grants grants;
    Manifest const listener = manifest_of("acme.listen", "[plugins]\nhears = [\"acme.board\", \"acme.notes\"]");
    grants.approve(listener);
    // Approving a listener records what each plugin it hears holds at that moment. Neither has a
    // grant yet, so both are stored with empty sets rather than left out.
    EXPECT_EQ(grants.plugins["acme.listen"].heard,
        (std::map<std::string, std::set<std::string>> { { "acme.board", {} }, { "acme.notes", {} } }));
    EXPECT_FALSE(grants.request(listener)) << "a heard plugin without a grant asks nothing";

    // The heard plugin gains permissions after the listener was approved, so the stored record is
    // now behind. Switching it off doesn't take its permissions out of the comparison.
    grants.approve(manifest_of("acme.board", "permissions = [\"notes.write\", \"editor\"]"));
    grants.plugins["acme.board"].permissions.insert("zz.unknown");
    grants.plugins["acme.board"].enabled = false;
    // The listener itself asks for nothing new; the request holds only what "acme.board" gained.
    // "acme.notes" still has no grant and doesn't appear.
    EXPECT_EQ(grants.request(listener),
        (Request { {}, {}, {}, { { *PluginId::parse("acme.board"), { Permission::Editor, Permission::NotesWrite } } },
            false }))
        << "in byte order of the names, unknown ones dropped";
    grants.approve(listener);
    // The record keeps the unknown name that the request left out, so it matches the heard
    // plugin's grant in full and the next request is empty.
    EXPECT_EQ(grants.plugins["acme.listen"].heard["acme.board"],
        (std::set<std::string> { "editor", "notes.write", "zz.unknown" }));
    EXPECT_FALSE(grants.request(listener));
}

TEST(Grants, ApprovalSwitchesSignersAndForgetting)
{
    Grants grants;
    Manifest const tools = manifest_of("acme.tools", "permissions = [\"ui\"]");
    grants.approve(tools);
    grants.set_enabled("acme.tools", false);
    grants.approve(tools);
    // A second approval writes the grant anew, which also switches the plugin back on.
    EXPECT_EQ(grants.plugins["acme.tools"], (Grant { "1.2.0", true, { "ui" }, {}, {}, {} }));
    // Switching works only on a plugin that has a grant; for an id without one it must not create
    // an entry.
    grants.set_enabled("acme.none", true);
    EXPECT_FALSE(grants.plugins.contains("acme.none"));
    EXPECT_FALSE(grants.is_enabled("acme.none"));

    // Callers see a single Trust whichever of the stored shapes the entry has: the bare key and
    // the list both read as keys without a Mark.
    grants.signers["acme.tools"] = std::string("key-a");
    EXPECT_EQ(grants.trust("acme.tools"), (Trust { { "key-a" }, std::nullopt }));
    grants.signers["acme.tools"] = std::vector<std::string> { "key-a", "key-b" };
    EXPECT_EQ(grants.trust("acme.tools"), (Trust { { "key-a", "key-b" }, std::nullopt }));
    EXPECT_FALSE(grants.trust("acme.none"));
    grants.pin_signers("acme.tools", Trust { { "key-c" }, Mark { 3, "abc" } });
    EXPECT_EQ(grants.trust("acme.tools"), (Trust { { "key-c" }, Mark { 3, "abc" } }));
    // Pinning a Trust without keys removes the entry instead of storing an empty one.
    grants.pin_signers("acme.tools", Trust {});
    EXPECT_FALSE(grants.signers.contains("acme.tools"));

    grants.pin_signers("acme.tools", Trust { { "key-c" }, std::nullopt });
    // Holding back adds to what is already held: Net first, then Ipc, gives both.
    grants.hold_back("acme.tools", { Permission::Net });
    grants.hold_back("acme.tools", { Permission::Ipc });
    EXPECT_EQ(grants.held["acme.tools"], (wendle_plugin::permission::Set { Permission::Net, Permission::Ipc }));
    grants.approve(tools);
    EXPECT_TRUE(grants.held.contains("acme.tools") && grants.signers.contains("acme.tools"))
        << "approving leaves signers and held-back permissions";
    // One call clears what the steps above stored for the plugin, and an id that isn't there is no
    // error. The comparison with fresh Grants would show an entry left behind.
    grants.forget("acme.tools");
    grants.forget("acme.none");
    EXPECT_EQ(grants, Grants {});
}

TEST(Gate, IsBuiltOnlyForAnApprovedRunningScript)
{
    Manifest const tools = manifest_of("acme.tools",
        "permissions = [\"ui\", \"notes.read\"]\n[net]\nhosts = [\"a.acme.dev\", \"*.b.acme.dev\"]\n[ipc]\nsockets = "
        "[\"run:db\"]");
    Grants grants;
    EXPECT_FALSE(grants.gate(tools)) << "no grant";
    grants.approve(tools);
    ASSERT_TRUE(grants.gate(tools));
    grants.set_enabled("acme.tools", false);
    EXPECT_FALSE(grants.gate(tools)) << "switched off";
    grants.set_enabled("acme.tools", true);
    // The grant still stands here; the copy differs only in having no main, which alone is enough
    // to get no gate.
    Manifest no_script = tools;
    no_script.main.reset();
    EXPECT_FALSE(grants.gate(no_script));
    // Rules are compared as written, so adding a port to an approved host makes it one that nobody
    // approved, and a gate is refused until it is.
    Manifest const edited = manifest_of("acme.tools",
        "permissions = [\"ui\", \"notes.read\"]\n[net]\nhosts = [\"a.acme.dev:8443\", "
        "\"*.b.acme.dev\"]\n[ipc]\nsockets "
        "= [\"run:db\"]");
    EXPECT_FALSE(grants.gate(edited)) << "an edited rule is a new rule";

    // A grant of more than the manifest now asks gives only what it asks.
    grants.plugins["acme.tools"].permissions.insert("clipboard.read");
    grants.plugins["acme.tools"].hosts.push_back("c.acme.dev");
    grants.hold_back("acme.tools", { Permission::Ui, Permission::Editor });
    auto gate = grants.gate(tools);
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->id(), "acme.tools");
    // "clipboard.read" was put into the grant but isn't asked for, so it is left out. Net and Ipc
    // come from the hosts and sockets. Ui stays among the granted although it is held back:
    // withholding is tracked beside the grant and doesn't shrink it.
    EXPECT_EQ(gate->granted(),
        (wendle_plugin::permission::Set { Permission::NotesRead, Permission::Ui, Permission::Net, Permission::Ipc }));
    EXPECT_EQ(gate->withheld(), (wendle_plugin::permission::Set { Permission::Ui })) << "only the granted are withheld";
    // The network rules come from the manifest, so the extra "c.acme.dev" in the grant opens
    // nothing.
    EXPECT_EQ(gate->net_policy().hosts(), (std::vector<std::string> { "a.acme.dev", "*.b.acme.dev" }));
    // Withholding adds to the earlier set but is limited to granted permissions: Net joins Ui, and
    // FilesWrite, which was never granted, is dropped.
    gate->withhold({ Permission::Net, Permission::FilesWrite });
    EXPECT_EQ(gate->withheld(), (wendle_plugin::permission::Set { Permission::Ui, Permission::Net }));
    EXPECT_TRUE(gate->granted().includes(gate->withheld()));
}

TEST(Gate, RefusalsNameThePluginAndWhy)
{
    Manifest const tools = manifest_of("acme.tools",
        "permissions = [\"notes.read\", \"clipboard.read\"]\n[net]\nhosts = [\"a.acme.dev\"]\n[ipc]\nsockets = "
        "[\"run:db\"]");
    Grants grants;
    grants.approve(tools);
    auto gate = grants.gate(tools);
    ASSERT_TRUE(gate);
    // The refusals put a permission's description in the middle of a sentence, so it is expected
    // in lower case.
    auto lower = [](Permission p) { return wendle_shared::ascii::lower(p.description()); };
    EXPECT_EQ(gate->check(Permission::NotesRead), std::nullopt);
    EXPECT_TRUE(gate->allows(Permission::ClipboardRead));
    EXPECT_EQ(gate->check(Permission::Editor), "Acme Tools wasn't given permission to: " + lower(Permission::Editor));
    EXPECT_NE(lower(Permission::Editor), Permission(Permission::Editor).description())
        << "the fixture lowers something";

    auto target = gate->check_url("https://a.acme.dev/x");
    ASSERT_TRUE(target) << target.error();
    EXPECT_EQ(target->host, "a.acme.dev");
    auto refused_url = gate->check_url("https://z.acme.dev/x");
    ASSERT_FALSE(refused_url);
    // A refused address carries the rule's own message behind the plugin's name, so the
    // expectation is built from the same check and doesn't repeat its wording.
    EXPECT_EQ(refused_url.error(), "Acme Tools: " + tools.net.check("https://z.acme.dev/x").error().message());
    auto socket = gate->check_socket("run:db");
    ASSERT_TRUE(socket) << socket.error();
    // The second part of a resolved socket is what follows the colon in "run:db".
    EXPECT_EQ(socket->second, "db");
    auto refused_socket = gate->check_socket("run:other");
    ASSERT_FALSE(refused_socket);
    EXPECT_EQ(refused_socket.error(), "Acme Tools: " + tools.ipc.resolve("run:other").error().message());

    // A preview holds permissions back: they are refused before any rule.
    grants.hold_back("acme.tools", { Permission::Net, Permission::Ipc, Permission::ClipboardRead });
    auto preview = grants.gate(tools);
    ASSERT_TRUE(preview);
    std::string const in_preview = " in a preview (wendle preview --trust lets it)";
    EXPECT_EQ(
        preview->check(Permission::ClipboardRead), "Acme Tools can't " + lower(Permission::ClipboardRead) + in_preview);
    // The host matches an approved rule, yet the answer is about the permission, because that is
    // checked before the address.
    EXPECT_EQ(
        preview->check_url("https://a.acme.dev/x").error(), "Acme Tools can't " + lower(Permission::Net) + in_preview);
    EXPECT_EQ(preview->check_socket("run:db").error(), "Acme Tools can't " + lower(Permission::Ipc) + in_preview);

    // A vault that keeps plugins out says so, not the preview's remedy; a
    // permission both held back and kept by the vault is the vault's.
    preview->keep_from_vault({ Permission::NotesRead, Permission::ClipboardRead, Permission::Editor });
    std::string const in_vault = ": this vault keeps plugins away from its notes";
    EXPECT_EQ(preview->check(Permission::NotesRead), "Acme Tools can't " + lower(Permission::NotesRead) + in_vault);
    EXPECT_EQ(
        preview->check(Permission::ClipboardRead), "Acme Tools can't " + lower(Permission::ClipboardRead) + in_vault);
    // Editor was never granted, so the vault has nothing to keep, and the plain refusal comes
    // before both the vault's and the preview's.
    EXPECT_EQ(preview->check(Permission::Editor), "Acme Tools wasn't given permission to: " + lower(Permission::Editor))
        << "only granted permissions are kept";
    // The vault didn't name Net, so its refusal keeps the preview's wording: each permission gets
    // its own reason.
    EXPECT_EQ(
        preview->check_url("https://a.acme.dev/x").error(), "Acme Tools can't " + lower(Permission::Net) + in_preview);
    EXPECT_EQ(
        preview->vault_kept(), (wendle_plugin::permission::Set { Permission::NotesRead, Permission::ClipboardRead }));
    // What the vault keeps is also counted as withheld, so code that asks only for the withheld
    // set sees it too.
    EXPECT_TRUE(preview->withheld().includes(preview->vault_kept()));

    // Without the permission at all, the URL is refused for it too.
    grants.approve(manifest_of("acme.quiet", "permissions = [\"ui\"]"));
    auto quiet = grants.gate(manifest_of("acme.quiet", "permissions = [\"ui\"]"));
    ASSERT_TRUE(quiet);
    // manifest_of gives every plugin the same name, so the message says "Acme Tools" although the
    // id is "acme.quiet".
    EXPECT_EQ(quiet->check_url("https://a.acme.dev/x").error(),
        "Acme Tools wasn't given permission to: " + lower(Permission::Net));
}

} // namespace grants_tests
