#pragma once

// Generated text that reads like what people keep in notes: English
// sentences over a few hundred common words with a long tail, command
// pages of a manual, and the chapters of a programming book with code
// listings. Deterministic for a seed, so runs compare.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_bench::prose {

/// Common English words, most frequent first; none holds "file" or "zstd",
/// which the samples plant where they want them found.
inline constexpr std::array<std::string_view, 240> WORDS = { "the", "of", "and", "to", "a", "in", "is", "it", "you",
    "that", "for", "on", "with", "as", "are", "this", "be", "at", "or", "by", "not", "from", "but", "can", "an", "they",
    "we", "which", "one", "all", "when", "there", "use", "each", "how", "if", "will", "up", "out", "other", "about",
    "many", "then", "them", "these", "so", "some", "would", "make", "like", "into", "time", "has", "two", "more",
    "write", "see", "number", "way", "could", "people", "than", "first", "water", "been", "call", "who", "its", "now",
    "find", "long", "down", "day", "did", "get", "come", "made", "may", "part", "value", "program", "code", "function",
    "type", "memory", "string", "error", "compiler", "variable", "reference", "data", "method", "struct", "module",
    "crate", "borrow", "owner", "scope", "thread", "result", "option", "vector", "trait", "generic", "closure",
    "iterator", "pattern", "match", "test", "project", "package", "library", "command", "output", "input", "line",
    "text", "directory", "folder", "path", "server", "client", "network", "request", "response", "process", "system",
    "user", "group", "permission", "key", "password", "archive", "image", "video", "sound", "page", "book", "chapter",
    "example", "section", "list", "table", "field", "record", "entry", "index", "search", "query", "word", "letter",
    "count", "size", "length", "name", "label", "version", "release", "change", "update", "remove", "create", "delete",
    "copy", "move", "show", "print", "display", "start", "stop", "open", "close", "read", "send", "receive", "connect",
    "listen", "watch", "wait", "build", "install", "run", "check", "set", "reset", "keep", "hold", "give", "take",
    "turn", "look", "help", "work", "place", "learn", "answer", "question", "reason", "small", "large", "new", "old",
    "great", "little", "good", "right", "wrong", "same", "different", "every", "own", "only", "just", "also", "again",
    "still", "never", "always", "often", "quickly", "carefully", "safely", "together", "instead", "because", "while",
    "before", "after", "between", "without", "through", "during", "against", "under", "above", "below", "around",
    "across", "toward", "within" };

/// Draws words with a Zipf-like skew: the first words of WORDS come far
/// more often than the last.
class Words {
public:
    explicit Words(std::uint32_t seed)
        : m_random(seed)
    {
    }

    std::mt19937& random() { return m_random; }

    std::string_view word()
    {
        double const u = m_unit(m_random);
        auto const index = static_cast<std::size_t>(std::pow(u, 2.2) * static_cast<double>(WORDS.size()));
        return WORDS[std::min(index, WORDS.size() - 1)];
    }

    /// One sentence of 6 to 22 words, capitalised, ending in a full stop.
    void sentence(std::string& out)
    {
        std::size_t const count = 6 + m_random() % 17;
        for (std::size_t at = 0; at < count; ++at) {
            std::string_view const w = word();
            if (at == 0) {
                out += static_cast<char>(w[0] >= 'a' && w[0] <= 'z' ? w[0] - 32 : w[0]);
                out += w.substr(1);
            } else {
                out += ' ';
                if (m_random() % 23 == 0) {
                    out += '`';
                    out += w;
                    out += '`';
                } else if (m_random() % 41 == 0) {
                    out += "**";
                    out += w;
                    out += "**";
                } else {
                    out += w;
                }
            }
            if (at + 1 < count && m_random() % 11 == 0)
                out += ',';
        }
        out += '.';
    }

    /// A paragraph of 2 to 6 sentences on one line.
    void paragraph(std::string& out)
    {
        std::size_t const count = 2 + m_random() % 5;
        for (std::size_t at = 0; at < count; ++at) {
            if (at > 0)
                out += ' ';
            sentence(out);
        }
        out += '\n';
    }

    /// A made-up command name of two or three syllables.
    std::string command()
    {
        static constexpr std::array<std::string_view, 24> SYLLABLES
            = { "ba", "gr", "ep", "ls", "tar", "un", "zip", "ch", "mod", "ow", "git", "ku", "be", "ct", "pa", "cat",
                  "ssh", "rs", "ync", "dd", "aw", "sed", "jq", "ng" };
        std::string name;
        for (auto parts = 2 + m_random() % 2; parts > 0; --parts)
            name += SYLLABLES[m_random() % SYLLABLES.size()];
        return name;
    }

private:
    std::mt19937 m_random;
    std::uniform_real_distribution<double> m_unit { 0.0, 1.0 };
};

/// A command's page: a title, a short description with a link, and three to
/// eight examples, each a line of prose over a code line; about 0.5–1.5 KB.
/// `planted`, when not empty, goes into one example.
inline std::string command_page(Words& words, std::string const& name, std::string_view planted = {})
{
    static constexpr std::array<std::string_view, 16> VERBS = { "Create", "List", "Display", "Extract", "Show", "Print",
        "Delete", "Copy", "Move", "Search for", "Start", "Stop", "Compress", "Download", "Convert", "Connect to" };
    std::string text = "# " + name + "\n\n> ";
    words.sentence(text);
    text += "\n> More information: <https://example.org/" + name + ">.\n";
    std::size_t const examples = 3 + words.random()() % 6;
    std::size_t const planted_at = words.random()() % examples;
    for (std::size_t at = 0; at < examples; ++at) {
        text += "\n- ";
        text += VERBS[words.random()() % VERBS.size()];
        text += ' ';
        if (!planted.empty() && at == planted_at) {
            text += "a ";
            text += planted;
        } else {
            text += words.word();
        }
        for (auto more = 2 + words.random()() % 8; more > 0; --more) {
            text += ' ';
            text += words.word();
        }
        text += ":\n\n`" + name + " -";
        text += static_cast<char>('a' + words.random()() % 26);
        text += " {{path/to/";
        text += words.word();
        text += "}}`\n";
    }
    return text;
}

/// A chapter of a programming book: headings, paragraphs, lists and code
/// listings, about `bytes` long.
inline void book_chapter(Words& words, std::size_t number, std::size_t bytes, std::string& out)
{
    std::size_t const start = out.size();
    out += "## Chapter " + std::to_string(number) + ": ";
    words.sentence(out);
    out += "\n\n";
    std::size_t section = 0;
    while (out.size() - start < bytes) {
        switch (words.random()() % 7) {
        case 0:
            out += "### " + std::to_string(number) + "." + std::to_string(++section) + " ";
            out += words.word();
            out += ' ';
            out += words.word();
            out += "\n\n";
            break;
        case 1: {
            out += "```rust\nfn ";
            out += words.word();
            out += "_";
            out += words.word();
            out += "(value: &str) -> Result<usize, Error> {\n";
            for (auto lines = 2 + words.random()() % 8; lines > 0; --lines) {
                out += "    let ";
                out += words.word();
                out += " = value.";
                out += words.word();
                out += "()?;\n";
            }
            out += "    Ok(value.len())\n}\n```\n\n";
            break;
        }
        case 2:
            for (auto items = 2 + words.random()() % 4; items > 0; --items) {
                out += "- ";
                words.sentence(out);
                out += '\n';
            }
            out += '\n';
            break;
        default:
            words.paragraph(out);
            out += '\n';
        }
    }
}

/// A book of chapters of about 30 KB each, `bytes` long or a chapter more.
inline std::string book(std::size_t bytes, std::uint32_t seed = 20240917)
{
    Words words(seed);
    std::string out = "# The Programming Language\n\n";
    out.reserve(bytes + 64 * 1024);
    for (std::size_t chapter = 1; out.size() < bytes; ++chapter)
        book_chapter(words, chapter, 30'000, out);
    return out;
}

} // namespace wendle_bench::prose
