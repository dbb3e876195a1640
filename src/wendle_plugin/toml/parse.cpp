/*
 * Turns the text of a TOML document into a tree of tables by recursive descent, moving one cursor,
 * m_pos, through the text. The text is first checked as a whole; then statements are read one at a
 * time: a header picks the table that the following key/value lines fill, and each such line reads
 * its value and places it there. Beside the tree, marks keyed by node address record how tables
 * and arrays were defined, which is how a second definition is refused. A syntax error throws a
 * Fault, which parse catches and turns into an InvalidData result.
 */
#include "wendle_plugin/toml/document.hpp"

#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <unordered_map>

namespace wendle_plugin::toml {

namespace {

    using wendle_shared::ErrorKind;

    std::string curly(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    // Reading stops at the first fault; the parser unwinds to `parse` with it.
    struct Fault {
        std::string message;
    };

    // Doesn't return, so a function with a result may end in a call to it. In the parser the plain
    // name means this one; wendle_shared::fail, which builds a Result, is a different function.
    [[noreturn]] void fail(std::string message)
    {
        throw Fault { std::move(message) };
    }

    bool is_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // Compares ranges rather than asking isalpha, whose answer depends on the locale. ASCII alone
    // counts, so a key such as é has to be quoted.
    bool is_bare_key_char(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '-' || c == '_';
    }

    // Control characters other than a tab; line feeds are checked by the caller.
    bool is_control(unsigned char c)
    {
        // The parameter is unsigned for a reason: as a signed char, a UTF-8 byte such as 0xC3
        // would be negative, fall below 0x20 and be refused as a control character.
        return (c < 0x20 && c != '\t') || c == 0x7F;
    }

    // Wide enough to name every integer of up to 38 digits in a message.
    __extension__ typedef unsigned __int128 U128;

    // Gives 99 for a character that is no digit, above every base used here, so callers need only
    // compare with the base. The '\0' that peek gives at the end of the text comes out as 99 too,
    // so digit loops stop there by themselves.
    int digit_value(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return 99;
    }

    // Joins the first `count` parts for a message: a, b, c with a count of 2 give "a.b", the part
    // of a path at which reading failed.
    std::string dotted(std::vector<std::string> const& parts, std::size_t count)
    {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                text += '.';
            text += parts[i];
        }
        return text;
    }

    // The century rule makes 2000 a leap year and 1900 a common one.
    bool is_leap_year(int year)
    {
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    }

    // `month` has to be 1 to 12 already, as it indexes the array; date_time tests that before it
    // calls this.
    int days_in_month(int year, int month)
    {
        static constexpr std::array<int, 12> DAYS { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
        return month == 2 && is_leap_year(year) ? 29 : DAYS[static_cast<std::size_t>(month - 1)];
    }

    // What the reader knows of a table or array beyond its contents, to
    // refuse the ways TOML forbids defining one twice.
    struct Mark {
        // Written inline (an inline table or an array value): closed to
        // headers and dotted keys.
        bool frozen = false;
        // Defined by its own [header].
        bool by_header = false;
        // Made by [[header]]s.
        bool array_of_tables = false;
        // The section in which dotted keys made or entered it; from the next
        // section on it counts as defined.
        int dotted_section = -1;
    };

    // Marks are kept by a node's address, which must survive the growth of
    // an array of tables: its elements are moved, never copied.
    static_assert(std::is_nothrow_move_constructible_v<Node>);

    // Reads one document. The text is borrowed and has to outlive the parser, and `run` is meant
    // for a single call, as position, section number and marks are never reset. The reading
    // methods start at m_pos and leave it just past what they took.
    class Parser {
    public:
        Parser(std::string_view text, Version version)
            : m_text(text)
            , m_v11(version == Version::V1_1)
        {
        }

        // One statement per round, after which only blanks, a comment and a line end may follow:
        // `a = 1 b = 2` fails at the b. The last line needs no line end.
        Table run()
        {
            check_bytes();
            Table root;
            // Keys before the first header go into the root table; they belong to section 0.
            m_current = &root;
            for (;;) {
                skip_blanks();
                if (at_end())
                    break;
                char const c = peek();
                if (c == '\n') {
                    ++m_pos;
                    continue;
                }
                if (c == '\r' && peek(1) == '\n') {
                    m_pos += 2;
                    continue;
                }
                if (is_bare_key_char(c) || c == '"' || c == '\'') {
                    key_value();
                    skip_blanks();
                } else if (c == '[') {
                    header(root);
                    skip_blanks();
                } else if (c != '#') {
                    fail("expected a key, a [table] or a comment");
                }
                skip_comment();
                if (at_end())
                    break;
                if (!take_newline())
                    fail("expected the end of the line after a value");
            }
            return root;
        }

    private:
        // Whole-text checks first, so that the rest may assume UTF-8 and a
        // line feed after every carriage return.
        void check_bytes() const
        {
            if (!wendle_shared::utf8::is_valid(m_text))
                fail("the text isn't UTF-8");
            for (std::size_t at = m_text.find('\r'); at != std::string_view::npos; at = m_text.find('\r', at + 1)) {
                // The size is tested first, since the carriage return may be the last byte of the
                // text.
                if (at + 1 == m_text.size() || m_text[at + 1] != '\n')
                    fail("a carriage return has to be followed by a line feed");
            }
        }

        bool at_end() const { return m_pos >= m_text.size(); }
        // Past the end this gives '\0' instead of failing, so looking several characters ahead
        // needs no bounds test. A NUL byte in the text looks the same, so at_end is what tells the
        // real end.
        char peek(std::size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }
        // `substr` throws when its start lies beyond the text, so m_pos may equal the text's size
        // here but not exceed it.
        bool looking_at(std::string_view word) const { return m_text.substr(m_pos).starts_with(word); }

        void skip_blanks()
        {
            while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
                ++m_pos;
        }

        // Without a line end the position stays where it was, so callers can use this as a test.
        bool take_newline()
        {
            if (peek() == '\n') {
                ++m_pos;
                return true;
            }
            if (peek() == '\r' && peek(1) == '\n') {
                m_pos += 2;
                return true;
            }
            return false;
        }

        // Stops before the line end and leaves it to the caller: `run` demands one after a
        // statement, skip_array_space loops over it. Where no comment starts nothing happens, so
        // `run` calls it without asking.
        void skip_comment()
        {
            if (peek() != '#')
                return;
            ++m_pos;
            while (!at_end()) {
                auto const c = static_cast<unsigned char>(m_text[m_pos]);
                if (c == '\n' || (c == '\r' && peek(1) == '\n'))
                    return;
                if (is_control(c))
                    fail("a comment can't hold control characters");
                ++m_pos;
            }
        }

        // Blanks, line ends and comments between the values of an array.
        void skip_array_space()
        {
            for (;;) {
                skip_blanks();
                if (take_newline())
                    continue;
                if (peek() == '#') {
                    skip_comment();
                    continue;
                }
                return;
            }
        }

        // Between the entries of an inline table: blanks alone in TOML 1.0,
        // line ends and comments too in 1.1.
        void skip_inline_space()
        {
            if (m_v11)
                skip_array_space();
            else
                skip_blanks();
        }

        // --- Keys

        std::vector<std::string> key()
        {
            // Blanks around the dots and after the last part are taken as well, so callers find
            // the `=` or `]` right at the position. `a . "b.c"` gives two parts, a and b.c.
            std::vector<std::string> parts;
            parts.push_back(key_part());
            skip_blanks();
            while (peek() == '.') {
                ++m_pos;
                skip_blanks();
                parts.push_back(key_part());
                skip_blanks();
                // A key of 128 parts passes and one of 129 fails. Every part before the last
                // stands for a table, so this bounds the nesting a single key can add.
                if (parts.size() > static_cast<std::size_t>(MAX_DEPTH))
                    fail("keys are nested too deep");
            }
            return parts;
        }

        // Quoted keys go through the single-line readers: a key opened with three double quotes
        // reads as the empty key, and the third quote is then refused where a dot or = should
        // stand.
        std::string key_part()
        {
            char const c = peek();
            if (c == '"') {
                ++m_pos;
                return basic_string();
            }
            if (c == '\'') {
                ++m_pos;
                return literal_string();
            }
            std::size_t const start = m_pos;
            while (m_pos < m_text.size() && is_bare_key_char(m_text[m_pos]))
                ++m_pos;
            // An empty bare part, as in `a..b` or `[]`, is refused, while the quoted empty key `""
            // = 1` is taken.
            if (m_pos == start)
                fail("a key is letters, digits, - and _, or a quoted string");
            return std::string(m_text.substr(start, m_pos - start));
        }

        // --- Statements

        Mark& mark(Node const& node) { return m_marks[&node]; }
        // Looks without adding, where `mark` would make an entry for every node asked about. Null
        // means nothing was recorded, as for a table that exists only because a deeper header
        // named it.
        Mark const* find_mark(Node const& node) const
        {
            auto const found = m_marks.find(&node);
            return found == m_marks.end() ? nullptr : &found->second;
        }
        bool is_frozen(Node const& node) const
        {
            Mark const* found = find_mark(node);
            return found && found->frozen;
        }
        bool is_array_of_tables(Node const& node) const
        {
            Mark const* found = find_mark(node);
            return found && found->array_of_tables;
        }
        // Defined by a header, or by dotted keys of an earlier section.
        bool is_defined(Node const& node) const
        {
            Mark const* found = find_mark(node);
            // Dotted keys of one section may return to a table: `a.b = 1` and then `a.c = 2` both
            // enter a. A following `[a]` raises m_section above the recorded number, so a counts
            // as defined and the header fails.
            return found
                && (found->by_header || found->array_of_tables
                    || (found->dotted_section >= 0 && found->dotted_section < m_section));
        }

        // Steps from `table` into the table under `part` of a header's path,
        // making it when it is missing; into the last table of an array of tables.
        Table& header_step(Table& table, std::string const& part, std::vector<std::string> const& parts, std::size_t i)
        {
            // A table made here gets no mark, so a later header of its own may still define it.
            auto [at, made] = table.try_emplace(part, Node { Table {} });
            Node& node = at->second;
            if (made)
                return std::get<Table>(node.value);
            // Tested before the kind, because an inline table is a Table too and would otherwise
            // be entered and extended.
            if (is_frozen(node))
                fail("key " + curly(dotted(parts, i + 1)) + " was written inline, so no [table] can add to it");
            if (auto* inner = std::get_if<Table>(&node.value))
                return *inner;
            // back() is valid because such an array is never empty: `header` adds an element in
            // the same call that makes the array.
            if (auto* array = std::get_if<Array>(&node.value); array && is_array_of_tables(node))
                return std::get<Table>(array->back().value);
            fail("key " + curly(dotted(parts, i + 1)) + " already holds a value, so it can't be a table");
        }

        // Steps through all parts of the name but the last, then makes or finds the last one and
        // points m_current at its table. The tree is changed before the closing bracket is
        // checked, which is harmless because a fault discards the whole tree.
        void header(Table& root)
        {
            bool const array = looking_at("[[");
            m_pos += array ? 2 : 1;
            // Counted before the name is looked up, so that dotted keys of the section just ended
            // already belong to an earlier one when is_defined asks.
            ++m_section;
            skip_blanks();
            std::vector<std::string> const parts = key();
            Table* table = &root;
            for (std::size_t i = 0; i + 1 < parts.size(); ++i)
                table = &header_step(*table, parts[i], parts, i);
            std::string const name = "table " + curly(dotted(parts, parts.size()));
            auto [at, made] = table->try_emplace(parts.back(), Node { Table {} });
            Node& node = at->second;
            if (array) {
                // try_emplace has put an empty table here. It is replaced by an array and marked,
                // so that the next [[header]] of this name adds an element instead of failing.
                if (made) {
                    node.value = Array {};
                    mark(node).array_of_tables = true;
                } else if (!is_array_of_tables(node)) {
                    fail(is_frozen(node) ? name + " was written inline, so no [[table]] can add to it"
                                         : name + " is defined twice");
                }
                auto& elements = std::get<Array>(node.value);
                // Growth may move the elements, so m_current is taken afresh after each push_back.
                // Marked nodes further inside are held by maps, whose entries keep their addresses
                // when the map is moved.
                elements.push_back(Node { Table {} });
                m_current = &std::get<Table>(elements.back().value);
                if (!looking_at("]]"))
                    fail("expected ]] at the end of " + name);
                m_pos += 2;
                return;
            }
            if (!made) {
                if (is_frozen(node))
                    fail(name + " was written inline, so no [table] can add to it");
                // After `[a.b]`, a first `[a]` passes, as a was made only on the way to b; a
                // second `[a]` fails by the by_header mark. A name that holds a plain value, as `a
                // = 1` before `[a]`, gets the same message.
                if (!std::holds_alternative<Table>(node.value) || is_defined(node))
                    fail(name + " is defined twice");
            }
            mark(node).by_header = true;
            m_current = &std::get<Table>(node.value);
            if (peek() != ']')
                fail("expected ] at the end of " + name);
            ++m_pos;
        }

        // Places one value in the current section. The value is read before the tables of its key
        // are made or checked, so when both are at fault the value's fault is the one reported.
        void key_value()
        {
            std::vector<std::string> const parts = key();
            if (peek() != '=')
                fail("expected = after the key " + curly(dotted(parts, parts.size())));
            ++m_pos;
            skip_blanks();
            Node value = this->value(0);
            Table* table = m_current;
            // Each part before the last names a table, made when missing: `a.b.c = 1` makes a,
            // makes b inside it, and leaves c to `insert`.
            for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
                auto [at, made] = table->try_emplace(parts[i], Node { Table {} });
                Node& node = at->second;
                if (!made) {
                    if (is_frozen(node))
                        fail("key " + curly(dotted(parts, i + 1))
                            + " was written inline, so no dotted key can add to it");
                    if (!std::holds_alternative<Table>(node.value))
                        fail("key " + curly(dotted(parts, i + 1)) + " already holds a value, so it can't be a table");
                    // With `[a.b]`, then `[a]`, then `b.c = 1`, the step into b fails here,
                    // because b was defined by its own header.
                    if (is_defined(node))
                        fail("key " + curly(dotted(parts, i + 1)) + " is defined twice");
                }
                Mark& own = mark(node);
                // A section already recorded can only be the current one, as an earlier one has
                // failed above. A table first made on the way to a deeper header gets its number
                // here too, and so counts as defined from the next header on.
                if (own.dotted_section < 0)
                    own.dotted_section = m_section;
                table = &std::get<Table>(node.value);
            }
            insert(*table, parts, std::move(value), true);
        }

        // Puts a value under the last part of its key; a key given twice fails.
        // Only values of sections are marked: what is inside an inline
        // value is out of every later statement's reach.
        void insert(Table& table, std::vector<std::string> const& parts, Node value, bool mark_inline)
        {
            bool const inline_value
                = std::holds_alternative<Table>(value.value) || std::holds_alternative<Array>(value.value);
            // try_emplace leaves an existing entry untouched, so a repeated key is noticed and
            // refused instead of replacing the first value.
            auto [at, made] = table.try_emplace(parts.back(), std::move(value));
            if (!made)
                fail("key " + curly(dotted(parts, parts.size())) + " is defined twice");
            // The node in the table is marked, not the parameter: marks go by address, and the
            // table is where the value stays.
            if (inline_value && mark_inline)
                mark(at->second).frozen = true;
        }

        // --- Values

        Node value(int depth)
        {
            // The first character picks the form. `depth` counts the arrays and inline tables
            // around the value, 0 for one that directly follows a statement's `=`.
            char const c = peek();
            switch (c) {
            case '"':
                // Three quotes are looked for first; taken one at a time, the first two would read
                // as an empty string.
                if (looking_at("\"\"\""))
                    return Node { multiline_string('"') };
                ++m_pos;
                return Node { basic_string() };
            case '\'':
                if (looking_at("'''"))
                    return Node { multiline_string('\'') };
                ++m_pos;
                return Node { literal_string() };
            case 't':
                // Only the beginning of the word is compared: `truex` gives true here, and the x
                // is then refused by whoever checks what follows the value.
                if (looking_at("true")) {
                    m_pos += 4;
                    return Node { true };
                }
                break;
            case 'f':
                if (looking_at("false")) {
                    m_pos += 5;
                    return Node { false };
                }
                break;
            case '[':
                return array(depth + 1);
            case '{':
                return inline_table(depth + 1);
            default:
                break;
            }
            if (is_digit(c)) {
                // Four digits and a hyphen start a date, two digits and a colon a time:
                // 1979-05-27, 07:32:00. Anything else that starts with a digit, such as 1979
                // alone, goes on to `number`.
                if (is_digit(peek(1)) && is_digit(peek(2)) && is_digit(peek(3)) && peek(4) == '-')
                    return ended(date_time(), DATE_FORM);
                if (is_digit(peek(1)) && peek(2) == ':')
                    return ended(Node { DateTime { DateKind::LocalTime, local_time() } }, DATE_FORM);
            }
            // The letters i and n are let through for `inf` and `nan`; `number` refuses other
            // words that start with them.
            if (is_digit(c) || c == '+' || c == '-' || c == 'i' || c == 'n')
                return ended(number(), NUMBER_FORM);
            fail("expected a value: a string, number, boolean, date, array or inline table");
        }

        static constexpr std::string_view NUMBER_FORM = "a number is written wrongly: no leading zeros, no sign "
                                                        "before 0x, 0o or 0b, and each _ and . between two digits";
        static constexpr std::string_view DATE_FORM
            = "a date or time isn't written as TOML writes them, like 1979-05-27T07:32:00Z";

        // A number or date runs on into letters, digits or marks that no
        // reading of it takes.
        Node ended(Node value, std::string_view form) const
        {
            // The number and date readers stop at the first character they can't use, so many
            // wrong spellings show only in what is left: `012` reads as 0 and leaves 12, `1_`
            // leaves the underscore, `1979-05-27T07` leaves T07. A blank, comma, bracket, `#` or
            // line end passes.
            char const c = peek();
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '.' || c == '+'
                || c == '-' || c == ':')
                fail(std::string(form));
            return value;
        }

        Node array(int depth)
        {
            // `depth` counts this array too, so 128 levels pass and the next is refused. Inline
            // tables share the count, which bounds the recursion through `value`.
            if (depth > MAX_DEPTH)
                fail("arrays and inline tables are nested too deep");
            ++m_pos;
            Array elements;
            skip_array_space();
            if (peek() == ']') {
                ++m_pos;
                return Node { std::move(elements) };
            }
            for (;;) {
                elements.push_back(value(depth));
                skip_array_space();
                char const c = peek();
                if (c == ']') {
                    ++m_pos;
                    return Node { std::move(elements) };
                }
                if (c != ',')
                    fail(at_end() ? "an array isn't closed with ]" : "expected , or ] after a value in an array");
                ++m_pos;
                skip_array_space();
                // A comma may stand before the bracket, as in `[1, 2, ]`. `[,]` still fails,
                // because `value` is asked to read the comma.
                if (peek() == ']') {
                    ++m_pos;
                    return Node { std::move(elements) };
                }
            }
        }

        Node inline_table(int depth)
        {
            if (depth > MAX_DEPTH)
                fail("arrays and inline tables are nested too deep");
            ++m_pos;
            Node result { Table {} };
            // Entries go straight into `result`. This reference and the addresses in `implicit`
            // stay good while the table fills, since adding to a map doesn't move its entries.
            Table& table = std::get<Table>(result.value);
            // The tables dotted keys made here; every other table in it was
            // written as a value and is closed. Few inline tables have any.
            std::vector<Node const*> implicit;
            skip_inline_space();
            if (peek() == '}') {
                ++m_pos;
                return result;
            }
            for (;;) {
                std::vector<std::string> const parts = key();
                if (peek() != '=')
                    fail("expected = after the key " + curly(dotted(parts, parts.size())));
                ++m_pos;
                skip_blanks();
                Node value = this->value(depth);
                Table* inner = &table;
                for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
                    auto [at, made] = inner->try_emplace(parts[i], Node { Table {} });
                    Node& node = at->second;
                    // `{a.b = 1, a.c = 2}` passes: the first key makes a and lists it, the second
                    // finds it listed. `{a = {b = 1}, a.c = 2}` fails, because a was written as a
                    // value and isn't listed.
                    if (made) {
                        implicit.push_back(&node);
                    } else if (!std::holds_alternative<Table>(node.value)) {
                        fail("key " + curly(dotted(parts, i + 1)) + " already holds a value, so it can't be a table");
                    } else if (std::find(implicit.begin(), implicit.end(), &node) == implicit.end()) {
                        fail("key " + curly(dotted(parts, i + 1))
                            + " was written inline, so no dotted key can add to it");
                    }
                    inner = &std::get<Table>(node.value);
                }
                insert(*inner, parts, std::move(value), false);
                skip_inline_space();
                char const c = peek();
                if (c == '}') {
                    ++m_pos;
                    return result;
                }
                if (c != ',')
                    fail("expected , or } after a value in an inline table");
                ++m_pos;
                skip_inline_space();
                // In TOML 1.0 the loop goes on instead, and `{a = 1, }` fails when `key` meets the
                // closing brace.
                if (m_v11 && peek() == '}') {
                    ++m_pos;
                    return result;
                }
            }
        }

        // --- Strings

        // One escape after a backslash, appended to `out`.
        void escape(std::string& out, bool multiline)
        {
            // The position is at the backslash on entry and just past the escape on return, where
            // the caller begins its next run of plain text.
            ++m_pos;
            char const c = peek();
            if (multiline && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
                // A backslash ending a line joins it to the next text, with
                // the blanks and line ends between dropped.
                skip_blanks();
                // The caller meets the end of the text next and reports the string as not closed.
                if (at_end())
                    return;
                if (!take_newline())
                    fail("a backslash in a string starts an escape, like \\n or \\\\");
                // Takes any number of empty lines and the next line's indentation; the text goes
                // on at the first character that is neither a blank nor a line end.
                for (;;) {
                    skip_blanks();
                    if (!take_newline())
                        return;
                }
            }
            ++m_pos;
            switch (c) {
            case 'b':
                out += '\b';
                return;
            case 't':
                out += '\t';
                return;
            case 'n':
                out += '\n';
                return;
            case 'f':
                out += '\f';
                return;
            case 'r':
                out += '\r';
                return;
            case '"':
                out += '"';
                return;
            case '\\':
                out += '\\';
                return;
            case 'e':
                // Under TOML 1.0 the break leads to the refusal below, the same one an unknown
                // escape gets.
                if (!m_v11)
                    break;
                out += '\x1B';
                return;
            case 'x':
                if (!m_v11)
                    break;
                return unicode_escape(out, 2);
            case 'u':
                return unicode_escape(out, 4);
            case 'U':
                return unicode_escape(out, 8);
            default:
                break;
            }
            fail("a backslash in a string starts an escape, like \\n or \\\\");
        }

        // Takes exactly `digits` hexadecimal digits, no fewer; further ones are plain text. Eight
        // digits just fill the 32 bits of `code`, so it can't overflow.
        void unicode_escape(std::string& out, std::size_t digits)
        {
            std::uint32_t code = 0;
            for (std::size_t i = 0; i < digits; ++i) {
                int const digit = digit_value(peek());
                if (digit > 15)
                    fail(digits == 2 ? "a \\x escape takes two hexadecimal digits"
                                     : "a \\u escape takes four hexadecimal digits and \\U eight");
                code = code * 16 + static_cast<std::uint32_t>(digit);
                ++m_pos;
            }
            if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                fail("an escaped character has to be a Unicode scalar value");
            wendle_shared::utf8::append(out, static_cast<char32_t>(code));
        }

        // After the opening quote, up to and past the closing one.
        std::string basic_string()
        {
            // Plain text is copied in runs: `start` is the first byte not yet in `out`, and the
            // run is added at an escape or at the closing quote. Characters of several bytes need
            // no care, as no byte of theirs in UTF-8 equals a quote or a backslash.
            std::string out;
            std::size_t start = m_pos;
            for (;;) {
                if (at_end())
                    fail("a string isn't closed");
                auto const c = static_cast<unsigned char>(m_text[m_pos]);
                if (c == '"') {
                    out.append(m_text.substr(start, m_pos - start));
                    ++m_pos;
                    return out;
                }
                if (c == '\\') {
                    out.append(m_text.substr(start, m_pos - start));
                    escape(out, false);
                    start = m_pos;
                    continue;
                }
                // A bare line end is reported as a missing closing quote, other control characters
                // as what they are; a tab passes.
                if (is_control(c) || c == '\n')
                    fail(c == '\n' || c == '\r' ? "a string isn't closed" : "a string can't hold control characters");
                ++m_pos;
            }
        }

        // Has no escapes, so the result is one slice of the text. At the return m_pos is already
        // past the closing quote, hence the - 1 in its length.
        std::string literal_string()
        {
            std::size_t const start = m_pos;
            for (;;) {
                if (at_end())
                    fail("a string isn't closed");
                auto const c = static_cast<unsigned char>(m_text[m_pos]);
                if (c == '\'') {
                    ++m_pos;
                    return std::string(m_text.substr(start, m_pos - 1 - start));
                }
                if (is_control(c) || c == '\n')
                    fail(c == '\n' || c == '\r' ? "a string isn't closed" : "a string can't hold control characters");
                ++m_pos;
            }
        }

        // One or two quotes right before the closing three belong to the text.
        void closing_quotes(std::string& out, char quote)
        {
            // When five quotes end a text, the caller passes the first three and the other two are
            // added here, so the text ends in two quotes. A sixth stays unread and is refused as
            // something left after the value.
            for (int extra = 0; extra < 2 && peek() == quote; ++extra) {
                out += quote;
                ++m_pos;
            }
        }

        // After the three opening quotes (`"` or `'`), up to and past the
        // closing three; escapes are read only between double quotes.
        std::string multiline_string(char quote)
        {
            std::string_view const closing = quote == '"' ? "\"\"\"" : "'''";
            m_pos += 3;
            // One line end right after the opening quotes isn't part of the text; further ones
            // are.
            take_newline();
            std::string out;
            std::size_t start = m_pos;
            for (;;) {
                if (at_end())
                    fail("a string isn't closed");
                auto const c = static_cast<unsigned char>(m_text[m_pos]);
                if (c == static_cast<unsigned char>(quote) && looking_at(closing)) {
                    out.append(m_text.substr(start, m_pos - start));
                    m_pos += 3;
                    closing_quotes(out, quote);
                    return out;
                }
                // Between single quotes a backslash is ordinary text and stays in the run.
                if (c == '\\' && quote == '"') {
                    out.append(m_text.substr(start, m_pos - start));
                    escape(out, true);
                    start = m_pos;
                    continue;
                }
                if (c == '\r') {
                    // Every carriage return here ends a line; lines end in a line feed.
                    out.append(m_text.substr(start, m_pos - start));
                    start = ++m_pos;
                    continue;
                }
                if (is_control(c) && c != '\n')
                    fail("a string can't hold control characters");
                ++m_pos;
            }
        }

        // --- Numbers

        // Digits of `base` with single underscores between them, at least one.
        std::string_view digits(int base)
        {
            // An empty result means that no digit stood here and nothing was taken. An underscore
            // is passed only together with a digit after it, so `1__2` stops after the 1 and
            // `ended` refuses what is left.
            std::size_t const start = m_pos;
            if (digit_value(peek()) >= base)
                return {};
            ++m_pos;
            for (;;) {
                if (digit_value(peek()) < base) {
                    ++m_pos;
                } else if (peek() == '_' && digit_value(peek(1)) < base) {
                    m_pos += 2;
                } else {
                    break;
                }
            }
            // The view points into the text and still holds its underscores; `integer` and
            // float_value pass over them.
            return m_text.substr(start, m_pos - start);
        }

        // `magnitude` is the digits without sign or prefix; `literal` is the whole spelling and
        // serves only the messages. Summing up in 128 bits lets the 64-bit limits be tested
        // exactly afterwards.
        Node integer(std::string_view literal, std::string_view magnitude, int base, bool negative)
        {
            U128 value = 0;
            constexpr auto LIMIT = ~static_cast<U128>(0);
            for (char c : magnitude) {
                if (c == '_')
                    continue;
                auto const digit = static_cast<unsigned>(digit_value(c));
                // Asks whether value * base + digit would exceed the limit without computing it.
                // Otherwise a very long number could wrap round to a small one and be accepted.
                if (value > (LIMIT - digit) / static_cast<unsigned>(base))
                    fail("the integer number overflowed");
                value = value * static_cast<unsigned>(base) + digit;
            }
            constexpr auto MAX_SIGNED = static_cast<U128>(INT64_MAX);
            if (negative) {
                if (value > MAX_SIGNED + 1)
                    fail("the integer " + std::string(literal) + " doesn't fit in 64 bits");
                // 2^63 has no positive signed form to negate, so -9223372036854775808 is named
                // outright.
                return Node { value == MAX_SIGNED + 1 ? INT64_MIN : -static_cast<std::int64_t>(value) };
            }
            if (value <= MAX_SIGNED)
                return Node { static_cast<std::int64_t>(value) };
            // Reached only from 9223372036854775808 up. A number that fits the signed kind is
            // never kept as unsigned, so equal integers are also equal as nodes.
            if (value <= static_cast<U128>(UINT64_MAX))
                return Node { static_cast<std::uint64_t>(value) };
            fail("the integer " + std::string(literal) + " doesn't fit in 64 bits");
        }

        // Tries a prefixed integer, then inf and nan, then a decimal. It takes as much as reads as
        // a number and leaves the judging of the rest to `ended`.
        Node number()
        {
            std::size_t const start = m_pos;
            if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'o' || peek(1) == 'b')) {
                int const base = peek(1) == 'x' ? 16 : peek(1) == 'o' ? 8 : 2;
                m_pos += 2;
                std::string_view const body = digits(base);
                if (!body.empty())
                    return integer(m_text.substr(start, m_pos - start), body, base, false);
                // For `0x` with no digit after it, reading starts over at the 0, which gives a
                // decimal zero; `ended` then refuses the x.
                m_pos = start;
            }
            bool const negative = peek() == '-';
            if (peek() == '+' || peek() == '-')
                ++m_pos;
            for (std::string_view special : { "inf", "nan" }) {
                if (looking_at(special)) {
                    m_pos += 3;
                    double const value = special == "inf" ? INFINITY : NAN;
                    return Node { negative ? -value : value };
                }
            }
            std::size_t const whole_start = m_pos;
            // A leading 0 is taken alone, so `007` leaves 07 for `ended` to refuse, while `0.5`
            // and `0e3` go on below.
            if (peek() == '0')
                ++m_pos;
            else if (digits(10).empty())
                fail("expected a value: a string, number, boolean, date, array or inline table");
            std::string_view const whole = m_text.substr(whole_start, m_pos - whole_start);
            bool is_float = false;
            // The point is taken only with a digit after it; `1.` stays the integer 1, and `ended`
            // refuses the point. The exponent below is treated the same way.
            if (peek() == '.' && is_digit(peek(1))) {
                ++m_pos;
                digits(10);
                is_float = true;
            }
            if ((peek() == 'e' || peek() == 'E')
                && (is_digit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && is_digit(peek(2))))) {
                m_pos += is_digit(peek(1)) ? 1 : 2;
                digits(10);
                is_float = true;
            }
            std::string_view const literal = m_text.substr(start, m_pos - start);
            // `whole` lacks the sign, so that is passed separately. `1e3` has an exponent and is
            // therefore a float, though its value is whole.
            if (!is_float)
                return integer(literal, whole, 10, negative);
            return Node { float_value(literal) };
        }

        // from_chars takes neither underscores nor a leading plus, so these are dropped first:
        // `+1_000.5e+3` becomes `1000.5e3`. Unlike strtod it doesn't depend on the locale.
        static double float_value(std::string_view literal)
        {
            std::string plain;
            plain.reserve(literal.size());
            for (char c : literal) {
                if (c != '_' && c != '+')
                    plain += c;
            }
            // A "+" may also stand before the exponent, where from_chars
            // takes none; the exponent's own sign is kept as "e-".
            double value = 0.0;
            auto const [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
            if (error == std::errc::result_out_of_range) {
                // from_chars reports too large and too small by the same error. `1e400` is
                // refused, while `1e-400` becomes 0.0 and `-1e-400` becomes -0.0.
                if (decimal_exponent(plain) > 0)
                    fail("the floating-point number overflowed");
                return plain.starts_with('-') ? -0.0 : 0.0;
            }
            if (error != std::errc {} || end != plain.data() + plain.size())
                fail("expected a value: a string, number, boolean, date, array or inline table");
            return value;
        }

        // Roughly where the number's first significant digit stands: above
        // zero for a number too large for a double, below for one too small.
        static long decimal_exponent(std::string_view plain)
        {
            std::size_t const e = plain.find_first_of("eE");
            // Without an exponent `e` is npos, and substr then gives the whole literal; the search
            // for the point below relies on the same.
            std::string_view const mantissa = plain.substr(0, e);
            long exponent = 0;
            if (e != std::string_view::npos) {
                std::string_view digits_part = plain.substr(e + 1);
                bool const negative = digits_part.starts_with('-');
                if (negative)
                    digits_part.remove_prefix(1);
                for (char c : digits_part) {
                    // Held at 100000, so that an exponent of very many digits can't overflow the
                    // long.
                    exponent = std::min(exponent * 10 + (c - '0'), 100000L);
                }
                if (negative)
                    exponent = -exponent;
            }
            std::size_t const point = mantissa.find('.');
            std::string_view const whole = mantissa.substr(0, point);
            std::size_t const first = whole.find_first_of("123456789");
            // Digits before the point raise the exponent: `12e400` gives 400 + 2 = 402. Zeros
            // after the point lower it below: `0.001e-400` gives -400 - 2 = -402.
            if (first != std::string_view::npos)
                return exponent + static_cast<long>(whole.size() - first);
            if (point == std::string_view::npos)
                return exponent;
            std::string_view const fraction = mantissa.substr(point + 1);
            std::size_t const lead = fraction.find_first_of("123456789");
            return exponent - static_cast<long>(lead == std::string_view::npos ? 0 : lead);
        }

        // --- Dates and times

        int two_digits()
        {
            // Gives 0 to 99; whether that makes a valid month, hour or minute is for the caller to
            // test.
            if (!is_digit(peek()) || !is_digit(peek(1)))
                fail(std::string(DATE_FORM));
            int const value = (peek() - '0') * 10 + (peek(1) - '0');
            m_pos += 2;
            return value;
        }

        void expect(char c)
        {
            if (peek() != c)
                fail(std::string(DATE_FORM));
            ++m_pos;
        }

        // HH:MM:SS with an optional fraction, as written; TOML 1.1 may leave
        // the seconds out.
        std::string local_time()
        {
            std::size_t const start = m_pos;
            int const hour = two_digits();
            expect(':');
            int const minute = two_digits();
            // In TOML 1.0 the seconds are required, so `07:32` alone fails at the second colon. In
            // 1.1 that colon is what tells whether they are there.
            bool const seconds = !m_v11 || peek() == ':';
            int second = 0;
            if (seconds) {
                expect(':');
                second = two_digits();
            }
            // The limit of 59 also refuses a leap second such as 23:59:60.
            if (hour > 23 || minute > 59 || second > 59)
                fail("a time has hours up to 23, minutes and seconds up to 59");
            // The fraction stays digit for digit, without rounding. A point with no digit after it
            // is left for `ended` to refuse.
            if (seconds && peek() == '.' && is_digit(peek(1))) {
                ++m_pos;
                while (is_digit(peek()))
                    ++m_pos;
            }
            return std::string(m_text.substr(start, m_pos - start));
        }

        // A time follows a date only when it reads whole; otherwise the date
        // stands alone and what follows is the caller's to judge.
        bool time_follows() const
        {
            // Only looks and moves nothing. The blank needs this care: in `1979-05-27 07:32:00` it
            // joins date and time, in `1979-05-27 # note` it ends the date.
            auto digit = [&](std::size_t at) { return is_digit(peek(at)); };
            return (peek() == 'T' || peek() == 't' || peek() == ' ') && digit(1) && digit(2) && peek(3) == ':'
                && digit(4) && digit(5) && ((m_v11 && peek(6) != ':') || (peek(6) == ':' && digit(7) && digit(8)));
        }

        bool offset_follows() const
        {
            // An offset without its colon, `+0700`, isn't taken; the value then ends as a local
            // date and time, and `ended` refuses the plus.
            auto digit = [&](std::size_t at) { return is_digit(peek(at)); };
            return (peek() == '+' || peek() == '-') && digit(1) && digit(2) && peek(3) == ':' && digit(4) && digit(5);
        }

        Node date_time()
        {
            std::size_t const start = m_pos;
            int year = 0;
            // `value` has already seen four digits here, so they are read unchecked.
            for (int i = 0; i < 4; ++i)
                year = year * 10 + (m_text[m_pos++] - '0');
            expect('-');
            int const month = two_digits();
            expect('-');
            int const day = two_digits();
            if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
                fail("there's no such day as " + std::string(m_text.substr(start, m_pos - start)));
            std::string text(m_text.substr(start, m_pos - start));
            if (!time_follows())
                return Node { DateTime { DateKind::LocalDate, std::move(text) } };
            ++m_pos;
            // Whether T, t or a blank stood here, a T is kept, and a z becomes Z below:
            // `1979-05-27 07:32:00z` gives 1979-05-27T07:32:00Z. Spellings that differ only in
            // these marks therefore compare equal.
            text += 'T';
            text += local_time();
            if (peek() == 'Z' || peek() == 'z') {
                ++m_pos;
                text += 'Z';
                return Node { DateTime { DateKind::OffsetDateTime, std::move(text) } };
            }
            if (offset_follows()) {
                std::size_t const offset = m_pos;
                ++m_pos;
                int const hours = two_digits();
                expect(':');
                int const minutes = two_digits();
                if (hours > 23 || minutes > 59)
                    fail("a time's offset has hours up to 23 and minutes up to 59");
                // The offset is copied as written; +00:00 isn't turned into Z.
                text += m_text.substr(offset, m_pos - offset);
                return Node { DateTime { DateKind::OffsetDateTime, std::move(text) } };
            }
            return Node { DateTime { DateKind::LocalDateTime, std::move(text) } };
        }

        std::string_view m_text;
        bool m_v11 = false;
        // The byte offset of the next character to read.
        std::size_t m_pos = 0;
        // The table that key/value lines fill: the root, then that of the latest header. It points
        // into the tree `run` is building and isn't to be used after `run` returns.
        Table* m_current = nullptr;
        // The number of headers met so far, so 0 stands for the lines before the first one.
        int m_section = 0;
        // Keyed by the node's address: nodes of a std::map keep theirs.
        std::unordered_map<Node const*, Mark> m_marks;
    };

} // namespace

wendle_shared::Result<Table> parse(std::string_view text, Version version)
{
    try {
        // Only a Fault becomes a failed result; other exceptions, such as std::bad_alloc, go on to
        // the caller.
        return Parser(text, version).run();
    } catch (Fault& fault) {
        return wendle_shared::fail(ErrorKind::InvalidData, std::move(fault.message));
    }
}

} // namespace wendle_plugin::toml
