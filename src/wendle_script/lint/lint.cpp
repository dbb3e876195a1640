#include "wendle_script/lint/lint.hpp"

#include "wendle_shared/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace wendle_script::lint {

namespace {

    namespace fs = std::filesystem;
    namespace utf8 = wendle_shared::utf8;

    bool is_space(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    bool is_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    bool is_letter(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    std::string_view trimmed(std::string_view text)
    {
        while (!text.empty() && is_space(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && is_space(text.back()))
            text.remove_suffix(1);
        return text;
    }

    bool is_literal(std::string_view pattern)
    {
        if (pattern.size() >= 2 && pattern.front() == '"' && pattern.back() == '"')
            return true;
        if (pattern == "true" || pattern == "false")
            return true;
        if (pattern.starts_with('-'))
            pattern.remove_prefix(1);
        if (pattern.empty() || !is_digit(pattern.front()))
            return false;
        return std::all_of(
            pattern.begin(), pattern.end(), [](char c) { return is_digit(c) || is_letter(c) || c == '.' || c == '_'; });
    }

    bool is_name(std::string_view text)
    {
        if (text.empty() || !(text.front() == '_' || is_letter(text.front())))
            return false;
        if (!std::all_of(text.begin(), text.end(), [](char c) { return c == '_' || is_letter(c) || is_digit(c); }))
            return false;
        return text != "true" && text != "false" && text != "None" && text != "self";
    }

    /// Whether `statement` is `let {name}` followed by ":" or "=".
    bool declares(std::string_view statement, std::string_view name)
    {
        if (!statement.starts_with("let "))
            return false;
        std::string_view rest = statement.substr(4);
        while (!rest.empty() && is_space(rest.front()))
            rest.remove_prefix(1);
        if (!rest.starts_with(name))
            return false;
        rest.remove_prefix(name.size());
        while (!rest.empty() && is_space(rest.front()))
            rest.remove_prefix(1);
        return !rest.empty() && (rest.front() == ':' || rest.front() == '=');
    }

    /// Each "{" with the position of its "}" (npos when it never closes), in
    /// the order they stand. Worked out once, so an arm whose block never
    /// closes costs no more than any other.
    class Braces {
    public:
        explicit Braces(std::string_view code)
        {
            std::vector<std::size_t> open;
            for (std::size_t i = 0; i < code.size(); ++i) {
                if (code[i] == '{') {
                    open.push_back(m_pairs.size());
                    m_pairs.emplace_back(i, std::string_view::npos);
                } else if (code[i] == '}' && !open.empty()) {
                    m_pairs[open.back()].second = i;
                    open.pop_back();
                }
            }
        }
        std::size_t closing(std::size_t at) const
        {
            auto const it = std::lower_bound(m_pairs.begin(), m_pairs.end(), std::make_pair(at, std::size_t { 0 }));
            return it == m_pairs.end() || it->first != at ? std::string_view::npos : it->second;
        }

    private:
        std::vector<std::pair<std::size_t, std::size_t>> m_pairs;
    };

    /// The name a block's last expression is, when one of its own
    /// statements declares it with `let`; empty otherwise.
    std::string_view own_variable_at_end(std::string_view body)
    {
        std::vector<std::string_view> statements;
        int depth = 0;
        std::size_t start = 0;
        for (std::size_t i = 0; i < body.size(); ++i) {
            char const c = body[i];
            if (c == '(' || c == '[' || c == '{') {
                ++depth;
            } else if (c == ')' || c == ']' || c == '}') {
                --depth;
            } else if (c == ';' && depth == 0) {
                statements.push_back(trimmed(body.substr(start, i - start)));
                start = i + 1;
            }
        }
        std::string_view const tail = trimmed(body.substr(start));
        if (statements.empty() || !is_name(tail))
            return {};
        for (std::string_view statement : statements) {
            if (declares(statement, tail))
                return tail;
        }
        return {};
    }

    std::string relative_name(fs::path const& plugin, fs::path const& file)
    {
        std::string const raw = file.lexically_relative(plugin).string();
        std::string name;
        for (std::size_t at = 0; at < raw.size();) {
            utf8::Decoded const d = utf8::decode(raw, at);
            utf8::append(name, d.code_point);
            at += d.length;
        }
        std::replace(name.begin(), name.end(), '\\', '/');
        return name;
    }

    /// The file's whole text; none when it can't be read or isn't UTF-8.
    std::optional<std::string> read_text(fs::path const& path)
    {
        int const fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        std::string text;
        char buffer[1 << 14];
        bool ok = true;
        for (;;) {
            ssize_t const got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fd);
        if (!ok || !utf8::is_valid(text))
            return std::nullopt;
        return text;
    }

} // namespace

std::string blanked(std::string_view text)
{
    enum class State { Code, LineComment, BlockComment, String, Template };
    std::string out(text);
    // Characters are decoded as the scan reaches them, never all at once:
    // `at` is the byte where character `i` starts.
    auto next = [&](std::size_t at) { return at + utf8::decode(text, at).length; };
    auto code_point = [&](std::size_t at) { return at < text.size() ? utf8::decode(text, at).code_point : 0; };
    auto blank = [&](std::size_t at) {
        std::size_t const length = utf8::decode(text, at).length;
        if (text[at] != '\n')
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), length, ' ');
        return at + length;
    };
    State state = State::Code;
    for (std::size_t at = 0; at < text.size();) {
        char32_t const c = code_point(at);
        std::size_t const after = next(at);
        switch (state) {
        case State::Code:
            if ((c == U'/' && code_point(after) == U'/') || (c == U'/' && code_point(after) == U'*')) {
                state = code_point(after) == U'/' ? State::LineComment : State::BlockComment;
                at = blank(blank(at));
                continue;
            }
            if (c == U'"') {
                state = State::String;
            } else if (c == U'`') {
                state = State::Template;
            } else if (c == U'\'' && after < text.size()
                && (code_point(after) == U'\\' || (next(after) < text.size() && code_point(next(after)) == U'\''))) {
                // A character literal closes within the next 11 characters;
                // the quote right after a leading backslash is escaped.
                bool const escaped = code_point(after) == U'\\';
                std::size_t j = after;
                std::size_t close = std::string_view::npos;
                for (int k = 1; k <= 11 && j < text.size(); ++k, j = next(j)) {
                    if (code_point(j) == U'\'' && !(escaped && k == 2)) {
                        close = j;
                        break;
                    }
                }
                if (close != std::string_view::npos) {
                    for (std::size_t b = after; b < close;)
                        b = blank(b);
                    at = close + 1;
                    continue;
                }
            }
            at = after;
            continue;
        case State::LineComment:
            if (c == U'\n')
                state = State::Code;
            at = blank(at);
            continue;
        case State::BlockComment:
            if (c == U'*' && code_point(after) == U'/') {
                state = State::Code;
                at = blank(blank(at));
                continue;
            }
            at = blank(at);
            continue;
        case State::String:
        case State::Template: {
            char32_t const quote = state == State::String ? U'"' : U'`';
            if (c == U'\\') {
                at = blank(at);
                if (at < text.size())
                    at = blank(at);
                continue;
            }
            if (c == quote) {
                state = State::Code;
                at = after;
                continue;
            }
            at = blank(at);
            continue;
        }
        }
    }
    return out;
}

std::vector<std::string> scan(std::string_view name, std::string_view text)
{
    std::vector<std::string> warnings;
    std::string const code = blanked(text);
    std::optional<Braces> braces;
    std::size_t line = 1;
    std::size_t counted = 0;
    for (std::size_t hit = code.find("=>"); hit != std::string::npos; hit = code.find("=>", hit + 2)) {
        std::size_t open = hit + 2;
        while (open < code.size() && is_space(code[open]))
            ++open;
        if (open >= code.size() || code[open] != '{')
            continue;
        std::size_t const from = code.find_last_of("\n,;{", hit == 0 ? 0 : hit - 1);
        std::size_t const begin = from == std::string::npos || hit == 0 ? 0 : from + 1;
        std::string_view pattern = trimmed(std::string_view(code).substr(begin, hit - begin));
        if (std::size_t const guard = pattern.find(" if "); guard != std::string_view::npos)
            pattern = trimmed(pattern.substr(0, guard));
        if (!is_literal(pattern))
            continue;
        if (!braces)
            braces.emplace(code);
        std::size_t const close = braces->closing(open);
        if (close == std::string::npos)
            continue;
        std::string_view const variable
            = own_variable_at_end(std::string_view(code).substr(open + 1, close - open - 1));
        if (variable.empty())
            continue;
        line += static_cast<std::size_t>(std::count(code.begin() + static_cast<std::ptrdiff_t>(counted),
            code.begin() + static_cast<std::ptrdiff_t>(hit), '\n'));
        counted = hit;
        warnings.push_back(
            fmt::format("{}:{}: this arm's block ends in `{}`, a variable of its own: in a match on text "
                        "or a number, Rune 0.14 gives nothing for it. Build the value in a function, "
                        "or end the block in a call.",
                name, line, variable));
    }
    return warnings;
}

void collect(fs::path const& plugin, fs::path const& folder, std::vector<File>& files, std::size_t depth)
{
    if (depth > MAX_DEPTH)
        return;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return;
        if (files.size() >= MAX_FILES)
            return;
        std::error_code kind_error;
        fs::file_status const status = it->symlink_status(kind_error);
        if (kind_error)
            continue;
        fs::path const& path = it->path();
        if (fs::is_regular_file(status)) {
            if (path.extension() != ".rn" || path.stem().empty() || path.filename() == ".rn")
                continue;
            if (std::optional<std::string> text = read_text(path))
                files.emplace_back(relative_name(plugin, path), std::move(*text));
        } else if (fs::is_directory(status)) {
            if (relative_name(folder, path).starts_with('.'))
                continue;
            collect(plugin, path, files, depth + 1);
        }
    }
}

std::vector<std::string> warnings_in(std::vector<File> const& files)
{
    std::vector<std::string> warnings;
    for (auto const& [name, text] : files) {
        for (std::string& warning : scan(name, text))
            warnings.push_back(std::move(warning));
    }
    return warnings;
}

std::string add(std::string warnings, fs::path const& plugin)
{
    std::vector<File> files;
    collect(plugin, plugin, files, 0);
    std::stable_sort(files.begin(), files.end());
    for (std::string const& warning : warnings_in(files)) {
        if (!warnings.empty())
            warnings += '\n';
        warnings += warning;
    }
    return warnings;
}

} // namespace wendle_script::lint
