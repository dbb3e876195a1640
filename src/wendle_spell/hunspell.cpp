/*
 * Builds a checker from an affix file and its word list in a fixed order: both files are read
 * under the size limit, decoded, examined for faults, and only then written to memory files that
 * the library opens by path. A step that fails ends the load with a message that names the path.
 * The finished object owns the library's checker and the descriptor of the affix rules, and lets
 * go of them in that order. Words learnt later reach the library as a tiny word list in another
 * memory file.
 */
#include "wendle_spell/hunspell.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <hunspell/hunspell.hxx>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "wendle_shared/utf8.hpp"
#include "wendle_spell/charset.hpp"

namespace wendle_spell::hunspell {

namespace fs = std::filesystem;
using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    // Malformed bytes in a path become U+FFFD, so messages and source names are valid UTF-8
    // whatever the file system holds.
    std::string path_text(fs::path const& path)
    {
        return charset::decode_as(path.native(), "UTF-8");
    }

    // A file in memory only, which the library opens by a path of its own.
    class MemoryFile {
    public:
        // A failure throws nothing and leaves the descriptor at -1, so callers must ask ok()
        // before they use path().
        explicit MemoryFile(std::string_view text)
        {
            m_fd = memfd_create("wendle-spell", MFD_CLOEXEC);
            if (m_fd < 0)
                return;
            std::size_t written = 0;
            // One write may take only part of the text, so the loop goes on from the count written
            // so far.
            while (written < text.size()) {
                ssize_t const n = ::write(m_fd, text.data() + written, text.size() - written);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    ::close(m_fd);
                    m_fd = -1;
                    return;
                }
                written += static_cast<std::size_t>(n);
            }
        }
        MemoryFile(MemoryFile const&) = delete;
        MemoryFile& operator=(MemoryFile const&) = delete;
        ~MemoryFile()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        bool ok() const { return m_fd >= 0; }
        // Opening this path gives the reader an offset of its own that starts at 0, though this
        // descriptor stands at the end after writing. The path works only while the descriptor is
        // open.
        std::string path() const { return fmt::format("/proc/self/fd/{}", m_fd); }
        /// Hands the descriptor over; the file is no longer closed here.
        int release() { return std::exchange(m_fd, -1); }

    private:
        int m_fd = -1;
    };

    bool set_line(std::string_view line)
    {
        // White space must follow, so neither "SETX" nor a bare "SET" is taken for a SET line.
        return line.size() > 3 && line.starts_with("SET")
            && (line[3] == '\t' || line[3] == '\f' || line[3] == '\r' || line[3] == ' ');
    }

    // The rules as the library must read them: already UTF-8, whatever
    // they said before.
    std::string as_utf8_rules(std::string_view text)
    {
        std::string out;
        // Room for the worst growth: "SET UTF-8" and its newline put in front are 10 bytes, and a
        // last line without a newline gains 1.
        out.reserve(text.size() + 12);
        bool replaced = false;
        while (!text.empty()) {
            std::size_t const end = text.find('\n');
            std::string_view const line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (!replaced && set_line(line)) {
                out += "SET UTF-8";
                replaced = true;
            } else {
                out += line;
            }
            out += '\n';
        }
        if (!replaced)
            out.insert(0, "SET UTF-8\n");
        return out;
    }

    std::string_view first_word(std::string_view line)
    {
        line = wendle_shared::utf8::trim(line);
        std::size_t const end = line.find_first_of(" \t");
        return line.substr(0, end);
    }

    // The library takes broken files without a word, leaving an empty or
    // half-made dictionary: the faults it would stumble over are found here.
    std::optional<std::string> fault_of(std::string_view rules, std::string_view words)
    {
        while (!rules.empty()) {
            std::size_t const end = rules.find('\n');
            std::string_view const line = rules.substr(0, end);
            rules = end == std::string_view::npos ? std::string_view() : rules.substr(end + 1);
            // The keyword must end the line or be followed by a space or tab: "FLAGS x" is passed
            // over, while a bare "FLAG" gives an empty kind and is refused.
            if (!line.starts_with("FLAG") || (line.size() > 4 && line[4] != ' ' && line[4] != '\t'))
                continue;
            std::string_view const kind = first_word(line.substr(4));
            if (kind != "long" && kind != "num" && kind != "UTF-8")
                return fmt::format("the affix rules ask for flags of a kind the checker doesn't know, “{}”: long, "
                                   "num, UTF-8",
                    kind);
        }
        std::size_t const end = words.find('\n');
        // Only the first word of the first line counts: "120 words" passes as "120", and an empty
        // list fails.
        std::string_view const count = first_word(words.substr(0, end));
        if (count.empty() || !std::ranges::all_of(count, [](char c) { return c >= '0' && c <= '9'; }))
            return std::string("the word list doesn't begin with its number of words");
        return std::nullopt;
    }

} // namespace

Result<std::string> read_limited(fs::path const& path)
{
    std::error_code error;
    std::uintmax_t const size = fs::file_size(path, error);
    // Spares reading a file known to be too big. When the size can't be had, the count in the loop
    // below still holds the limit; a file of exactly 33554432 bytes passes both.
    if (!error && size > MOST_BYTES)
        return fail(ErrorKind::FileTooLarge, fmt::format("{}: over {} MB", path_text(path), MOST_BYTES >> 20));
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, since building the message may change errno.
        int const os = errno;
        return fail(wendle_shared::kind_from_errno(os), fmt::format("{}: {}", path_text(path), std::strerror(os)));
    }
    std::string bytes;
    if (!error)
        bytes.reserve(static_cast<std::size_t>(size));
    char chunk[65536];
    for (;;) {
        ssize_t const n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int const os = errno;
            ::close(fd);
            return fail(wendle_shared::kind_from_errno(os), fmt::format("{}: {}", path_text(path), std::strerror(os)));
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        // A file that grew past the limit while it was read is refused too.
        if (bytes.size() > MOST_BYTES) {
            ::close(fd);
            return fail(ErrorKind::FileTooLarge, fmt::format("{}: over {} MB", path_text(path), MOST_BYTES >> 20));
        }
    }
    ::close(fd);
    return bytes;
}

Result<std::unique_ptr<Hunspell>> load(std::string language, fs::path const& aff)
{
    fs::path dic = aff;
    dic.replace_extension("dic");
    Result<std::string> const rules_bytes = read_limited(aff);
    if (!rules_bytes)
        return fail(rules_bytes.error());
    Result<std::string> const words_bytes = read_limited(dic);
    if (!words_bytes)
        return fail(words_bytes.error());
    // The SET line of the affix rules speaks for the word list too, so the rules are read first
    // and one encoding serves both, save where a byte-order mark overrules it.
    std::string_view const encoding = charset::of_affix(*rules_bytes);
    std::string const rules = charset::decode(*rules_bytes, encoding);
    std::string const words = charset::decode(*words_bytes, encoding);
    if (std::optional<std::string> const fault = fault_of(rules, words))
        return fail(ErrorKind::InvalidData, fmt::format("{}: {}", path_text(aff), *fault));
    // Both memory files must live until the checker is built. The word list's is closed on return,
    // as the library has read it by then.
    MemoryFile affix(as_utf8_rules(rules));
    MemoryFile list(words);
    if (!affix.ok() || !list.ok()) {
        int const os = errno;
        return fail(wendle_shared::kind_from_errno(os), fmt::format("{}: {}", path_text(aff), std::strerror(os)));
    }
    auto checker = std::make_unique<::Hunspell>(affix.path().c_str(), list.path().c_str());
    std::string source = aff.has_parent_path() ? path_text(aff.parent_path()) : std::string();
    // release() hands over the same descriptor number, so the path the checker was given stays
    // valid after `affix` is gone.
    return std::unique_ptr<Hunspell>(
        new Hunspell(std::move(language), std::move(source), affix.release(), std::move(checker)));
}

Hunspell::Hunspell(std::string language, std::string source, int affix, std::unique_ptr<::Hunspell> checker)
    : m_language(std::move(language))
    , m_source(std::move(source))
    , m_affix(affix)
    , m_checker(std::move(checker))
{
}

Hunspell::~Hunspell()
{
    // Members are destroyed after this body, so without the reset the descriptor would be closed
    // while the checker still lived.
    m_checker.reset();
    if (m_affix >= 0)
        ::close(m_affix);
}

bool Hunspell::spell(std::string_view word)
{
    return m_checker->spell(std::string(word));
}

std::vector<bool> Hunspell::check(std::vector<std::string> const& words)
{
    std::vector<bool> answers;
    answers.reserve(words.size());
    for (std::string const& word : words)
        answers.push_back(m_checker->spell(word));
    return answers;
}

std::vector<std::string> Hunspell::suggest(std::string_view word)
{
    // The limit counts bytes, not letters: 180 letters of two bytes each still pass, 181 don't.
    if (word.size() > MOST_SUGGESTED_BYTES)
        return {};
    return m_checker->suggest(std::string(word));
}

bool Hunspell::learn(std::string_view word)
{
    std::string_view const line = wendle_shared::utf8::trim(word);
    // A newline inside would make two lines of a list that announces one word.
    if (line.empty() || line.find('\n') != std::string_view::npos)
        return false;
    MemoryFile one(fmt::format("1\n{}\n", line));
    if (one.ok())
        (void)m_checker->add_dic(one.path().c_str());
    return false;
}

} // namespace wendle_spell::hunspell
