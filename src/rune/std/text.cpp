// String and Bytes.

#include "rune/std/support.hpp"
#include "rune/std/unicode.hpp"

#include "rune/utf8.hpp"

#include <string>

namespace rune::stdlib {

namespace {

    // The type paths that `install_text` hands to every registration below, for the path form of
    // each call.
    ItemPath const STRING { "std", "string", "String" };
    ItemPath const BYTES { "std", "bytes", "Bytes" };

    using heap::Buffer;

    // Reads by default; bodies that change the buffer pass `write` as true, which makes
    // `object_arg` ask for write access instead of read access.
    Result<Buffer*, VmError> string_arg(std::span<Value const> args, std::size_t i, bool write = false)
    {
        return object_arg<Buffer>(args, i, Tag::String, "String", write);
    }

    Result<Buffer*, VmError> bytes_arg(std::span<Value const> args, std::size_t i, bool write = false)
    {
        return object_arg<Buffer>(args, i, Tag::Bytes, "Bytes", write);
    }

    // Every growth of a buffer in these bodies goes through here, so a refused allocation becomes
    // a memory error built from the size in `failed` and not a silent loss of text.
    Status append(Buffer& b, std::string_view text)
    {
        std::size_t failed = 0;
        if (!heap::try_append(b, text, failed))
            return fail(heap::memory_error(failed));
        return {};
    }

    // Tells whether byte offset `at` may cut `s` without splitting a UTF-8 character. Both ends
    // count as boundaries; in between, a byte of the form 10xxxxxx continues a character and is
    // refused. For "é", stored as C3 A9, offsets 0 and 2 pass, while 1 fails because A9 & C0 is
    // 80. An offset past the end gives false, and the size test comes first so that `s[at]` is not
    // read out of range.
    bool boundary(std::string_view s, std::size_t at)
    {
        return at == 0 || at == s.size() || (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80);
    }

    // Two steps can fail here, making the String and wrapping it in Some; either failure is passed
    // on and leaves `result` unset.
    Status some_string(std::string_view text, Value& result)
    {
        auto s = Value::string(text);
        if (!s)
            return fail(std::move(s).error());
        return made(Value::some(std::move(*s)), result);
    }

    Status new_string(NativeCall&, std::span<Value>, Value& result)
    {
        return text("", result);
    }

    Status string_from(NativeCall&, std::span<Value> args, Value& result)
    {
        auto s = text_arg(args, 0);
        if (!s)
            return fail(std::move(s).error());
        return text(**s, result);
    }

    // Keeps two kinds of failure apart. Malformed data is an ordinary outcome: the call succeeds
    // and `result` holds an Err value the script can inspect. A wrong argument or a refused
    // allocation fails the call itself through Status.
    Status string_from_utf8(NativeCall&, std::span<Value> args, Value& result)
    {
        auto b = bytes_arg(args, 0);
        if (!b)
            return fail(std::move(b).error());
        std::string_view const data = (*b)->view();
        for (std::size_t at = 0; at < data.size();) {
            utf8::Decoded const d = utf8::decode(data, at);
            if (!d.valid) {
                // `at` is the start of the sequence that failed to decode, counted in bytes from
                // 0: the bytes 61 FF report byte 1.
                auto why = Value::string("invalid utf-8 sequence at byte " + std::to_string(at));
                if (!why)
                    return fail(std::move(why).error());
                return made(Value::err(std::move(*why)), result);
            }
            at += d.length;
        }
        auto s = Value::string(data);
        if (!s)
            return fail(std::move(s).error());
        return made(Value::ok(std::move(*s)), result);
    }

    // One body for the three yes-or-no searches, with the predicate fixed at compile time so that
    // each instance still fits the plain function pointer `Body`. The second argument may be a
    // char or text.
    template<bool (*test)(std::string_view, std::string_view)>
    Status text_test(NativeCall&, std::span<Value> args, Value& result)
    {
        auto a = text_arg(args, 0);
        if (!a)
            return fail(std::move(a).error());
        // An owned copy, because the borrow `b` ends with its branch while the needle is still
        // needed afterwards. A char is encoded to UTF-8 first, so the predicates only ever compare
        // bytes with bytes.
        std::string needle;
        if (auto c = args[1].as_char()) {
            utf8::append(needle, *c);
        } else {
            auto b = text_arg(args, 1);
            if (!b)
                return fail(std::move(b).error());
            needle = **b;
        }
        result = Value::boolean(test(**a, needle));
        return {};
    }
    bool contains(std::string_view a, std::string_view b)
    {
        return a.find(b) != std::string_view::npos;
    }
    bool starts_with(std::string_view a, std::string_view b)
    {
        return a.starts_with(b);
    }
    bool ends_with(std::string_view a, std::string_view b)
    {
        return a.ends_with(b);
    }

    // The index is a byte offset, not a character count. In "héllo" offset 1 gives 'é', offset 2
    // lies inside it and gives None, and offset 3 gives 'l'.
    Status char_at(NativeCall&, std::span<Value> args, Value& result)
    {
        auto s = text_arg(args, 0);
        auto at = count_arg(args, 1);
        if (!s)
            return fail(std::move(s).error());
        if (!at)
            return fail(std::move(at).error());
        std::string_view const t = **s;
        // `boundary` accepts an offset equal to the size, where there is no character to decode,
        // so the end has to be excluded separately.
        if (*at >= t.size() || !boundary(t, *at)) {
            result = Value::none();
            return {};
        }
        return made(Value::some(Value::character(utf8::decode(t, *at).scalar)), result);
    }

    /// The bounds of a range over `size` items, or false when it does not
    /// lie within them.
    bool range_bounds(Value const& range, std::size_t size, std::size_t& from, std::size_t& to)
    {
        if (range.tag() != Tag::Range)
            return false;
        auto const* r = range.as<heap::Range>();
        // Accepts a bound held as a non-negative i64 or as a u64. Anything else makes the whole
        // range count as not fitting, which `string_get` turns into None and not into an error.
        auto bound = [](Value const& v, std::size_t& out) {
            if (auto i = v.as_i64(); i && *i >= 0) {
                out = static_cast<std::size_t>(*i);
                return true;
            }
            if (auto u = v.as_u64()) {
                out = static_cast<std::size_t>(*u);
                return true;
            }
            return false;
        };
        // The defaults span everything, so an open end simply keeps its default and only the
        // bounds the range really has are overwritten below.
        from = 0;
        to = size;
        switch (r->kind()) {
        case heap::RangeKind::HalfOpen:
            if (!bound(r->start, from) || !bound(r->end, to))
                return false;
            break;
        case heap::RangeKind::Inclusive:
            // The inclusive end is turned into an exclusive one by adding 1, so 1..=3 becomes 1 to
            // 4. SIZE_MAX is refused beforehand because the increment would wrap to 0 and could
            // pass the final check.
            if (!bound(r->start, from) || !bound(r->end, to) || to == SIZE_MAX)
                return false;
            ++to;
            break;
        case heap::RangeKind::From:
            if (!bound(r->start, from))
                return false;
            break;
        case heap::RangeKind::To:
            if (!bound(r->end, to))
                return false;
            break;
        case heap::RangeKind::ToInclusive:
            if (!bound(r->end, to) || to == SIZE_MAX)
                return false;
            ++to;
            break;
        case heap::RangeKind::Full:
            break;
        }
        // Callers subtract `from` from `to`, so the order must hold as well as the upper limit.
        // 3..2 is refused; 2..=1 becomes 2 to 2 and is a valid empty range when the size is at
        // least 2.
        return from <= to && to <= size;
    }

    // Slices by byte offsets. A second argument that is not a Range fails the call, whereas a
    // range that does not fit, or that cuts a character, gives None. In "héllo" 0..3 yields "hé",
    // but 0..2 ends inside 'é' and yields None.
    Status string_get(NativeCall&, std::span<Value> args, Value& result)
    {
        auto s = text_arg(args, 0);
        if (!s)
            return fail(std::move(s).error());
        if (args[1].tag() != Tag::Range)
            return fail(mismatch(1, "Range", args[1]));
        std::string_view const t = **s;
        std::size_t from = 0;
        std::size_t to = 0;
        if (!range_bounds(args[1], t.size(), from, to) || !boundary(t, from) || !boundary(t, to)) {
            result = Value::none();
            return {};
        }
        return some_string(t.substr(from, to - from), result);
    }

    // Both arguments are read before either is judged, and a fault in the receiver is reported
    // ahead of one in the char. The char is encoded first and appended in a single step, so the
    // buffer is not asked to grow byte by byte.
    Status string_push(NativeCall&, std::span<Value> args, Value& result)
    {
        auto b = string_arg(args, 0, true);
        auto c = char_arg(args, 1);
        if (!b)
            return fail(std::move(b).error());
        if (!c)
            return fail(std::move(c).error());
        std::string encoded;
        utf8::append(encoded, *c);
        result = Value::unit();
        return append(**b, encoded);
    }

    Status string_push_str(NativeCall&, std::span<Value> args, Value& result)
    {
        auto b = string_arg(args, 0, true);
        if (!b)
            return fail(std::move(b).error());
        // `s.push_str(s)` reads what it writes to; the buffer copes.
        if (args[1].tag() != Tag::String)
            return fail(mismatch(1, "String", args[1]));
        Buffer const& from = *args[1].as<Buffer>();
        // When both arguments are the same object, the write check made for the receiver above
        // already covers it, so the read check applies only to a different String.
        if (&from != *b && !heap::can_read(from))
            return fail(err::bad_argument(1, heap::access_error(from, "String")));
        result = Value::unit();
        return append(**b, from.view());
    }

    Status buffer_clear(NativeCall&, std::span<Value> args, Value& result)
    {
        // Shared by String and Bytes. Any receiver that is not Bytes is checked as a String, so a
        // wrong type gets a mismatch naming "String". Clearing resets only the size and leaves the
        // storage attached to the buffer.
        Tag const tag = args[0].tag() == Tag::Bytes ? Tag::Bytes : Tag::String;
        auto b = object_arg<Buffer>(args, 0, tag, tag == Tag::Bytes ? "Bytes" : "String", true);
        if (!b)
            return fail(std::move(b).error());
        (*b)->size = 0;
        result = Value::unit();
        return {};
    }

    // Finds the span from the first to the last character that is not white space in one forward
    // pass; `front` chooses whether the leading space is dropped too. For "  ab " the pass ends
    // with start 2 and last 4, giving "ab" with `front` and "  ab" without. The result is a view
    // into `t`, so the caller must keep the source borrowed until it has been copied.
    std::string_view trimmed(std::string_view t, bool front)
    {
        std::size_t end = t.size();
        std::size_t start = 0;
        // From the back: find the last non-space character.
        std::size_t last = 0;
        bool any = false;
        for (std::size_t at = 0; at < t.size();) {
            utf8::Decoded const d = utf8::decode(t, at);
            // A malformed sequence counts as content, so trimming does not remove it whatever
            // scalar the decoder reports for it.
            if (!white_space(d.scalar) || !d.valid) {
                if (!any)
                    start = at;
                any = true;
                // Moves on with every non-space character, so spaces between words stay inside the
                // span. The decoded length is added because the end must fall after the whole
                // character, which may take several bytes.
                last = at + d.length;
            }
            at += d.length;
        }
        // Text made only of white space, or no text at all, trims to nothing in both modes;
        // without this exit the `front` false case would depend on `last` never having been set.
        if (!any)
            return {};
        end = last;
        return front ? t.substr(start, end - start) : t.substr(0, end);
    }

    Status trim(NativeCall&, std::span<Value> args, Value& result)
    {
        auto s = text_arg(args, 0);
        if (!s)
            return fail(std::move(s).error());
        return text(trimmed(**s, true), result);
    }

    Status trim_end(NativeCall&, std::span<Value> args, Value& result)
    {
        auto s = text_arg(args, 0);
        if (!s)
            return fail(std::move(s).error());
        return text(trimmed(**s, false), result);
    }

    // Replaces matches from left to right without overlap. The search runs over the source and not
    // over the output, so inserted text is never searched again.
    Status replace(NativeCall&, std::span<Value> args, Value& result)
    {
        auto s = text_arg(args, 0);
        auto from = text_arg(args, 1);
        auto to = text_arg(args, 2);
        if (!s)
            return fail(std::move(s).error());
        if (!from)
            return fail(std::move(from).error());
        if (!to)
            return fail(std::move(to).error());
        std::string_view const t = **s;
        std::string_view const f = **from;
        Buffer* out = heap::new_buffer(Tag::String, "");
        if (!out)
            return fail(heap::memory_error(sizeof(Buffer)));
        // `result` takes the buffer before anything is appended, so the early returns below need
        // no cleanup of their own; `out` stays usable because `result` is not reassigned.
        result = Value::adopt(out);
        // An empty pattern needs its own loop: the search further down would find it at `at` again
        // and again without advancing. The loop runs up to and including the end, so "ab" with "-"
        // gives "-a-b-", and empty text gives a single "-".
        if (f.empty()) {
            // Rust puts the replacement between every character and at both ends.
            for (std::size_t at = 0; at <= t.size();) {
                if (Status s2 = append(*out, **to); !s2)
                    return s2;
                if (at == t.size())
                    break;
                std::size_t const n = utf8::decode(t, at).length;
                if (Status s2 = append(*out, t.substr(at, n)); !s2)
                    return s2;
                at += n;
            }
            return {};
        }
        std::size_t at = 0;
        for (std::size_t hit = t.find(f); hit != std::string_view::npos; hit = t.find(f, at)) {
            if (Status s2 = append(*out, t.substr(at, hit - at)); !s2)
                return s2;
            if (Status s2 = append(*out, **to); !s2)
                return s2;
            // Skips the whole match, which is what rules out overlaps: "aaa" with "aa" replaced by
            // "b" matches at 0, resumes at 2, finds nothing more and ends as "ba".
            at = hit + f.size();
        }
        return append(*out, t.substr(at));
    }

    bool cased(char32_t c)
    {
        return unicode::lowercase(c) || unicode::uppercase(c);
    }

    /// The full case mapping of every character; in lower case a capital
    /// sigma that ends a word becomes the final sigma, as Rust's does.
    template<bool lower> Status change_case(NativeCall&, std::span<Value> args, Value& result)
    {
        auto s = text_arg(args, 0);
        if (!s)
            return fail(std::move(s).error());
        std::string out;
        std::string_view const t = **s;
        // The character just before the current one, or 0 at the start and after malformed bytes,
        // so a sigma there is not taken for the end of a word.
        char32_t previous = 0;
        for (std::size_t at = 0; at < t.size();) {
            utf8::Decoded const d = utf8::decode(t, at);
            if (!d.valid) {
                // Malformed bytes are copied through unchanged, since they have no character to
                // map.
                out += t.substr(at, d.length);
            } else if (!lower) {
                unicode::append_upper(out, d.scalar);
            } else if (d.scalar == 0x3A3 && cased(previous)) {
                // A sigma after a cased character is final when the text ends or the next
                // character is not cased. In "ΣΑΣ" the first sigma has no cased character before
                // it and takes the ordinary mapping, while the last one becomes U+03C2.
                std::size_t const next = at + d.length;
                bool const ends_word = next >= t.size() || !cased(utf8::decode(t, next).scalar);
                utf8::append(out, ends_word ? 0x3C2 : 0x3C3);
            } else {
                unicode::append_lower(out, d.scalar);
            }
            previous = d.valid ? d.scalar : 0;
            at += d.length;
        }
        return text(out, result);
    }

    // Cuts at the first match only and drops the separator: "a=b=c" with "=" gives ("a", "b=c").
    // No match gives None. An empty separator matches at 0, so the first half is empty and the
    // second is the whole text.
    Status split_once(NativeCall&, std::span<Value> args, Value& result)
    {
        auto s = text_arg(args, 0);
        auto sep = text_arg(args, 1);
        if (!s)
            return fail(std::move(s).error());
        if (!sep)
            return fail(std::move(sep).error());
        std::string_view const t = **s;
        std::size_t const at = t.find(**sep);
        if (at == std::string_view::npos) {
            result = Value::none();
            return {};
        }
        auto a = Value::string(t.substr(0, at));
        if (!a)
            return fail(std::move(a).error());
        auto b = Value::string(t.substr(at + (**sep).size()));
        if (!b)
            return fail(std::move(b).error());
        Value const pair[] = { std::move(*a), std::move(*b) };
        auto tuple = Value::tuple(pair);
        if (!tuple)
            return fail(std::move(tuple).error());
        return made(Value::some(std::move(*tuple)), result);
    }

    // Splits at every match, keeping empty pieces. The separator may be a char or text and is
    // copied into `sep`, because its borrow ends inside the branch.
    Status split(NativeCall&, std::span<Value> args, Value& result)
    {
        auto s = text_arg(args, 0);
        if (!s)
            return fail(std::move(s).error());
        std::string sep;
        if (auto c = args[1].as_char()) {
            utf8::append(sep, *c);
        } else {
            auto b = text_arg(args, 1);
            if (!b)
                return fail(std::move(b).error());
            sep = **b;
        }
        auto made_vec = Value::vec();
        if (!made_vec)
            return fail(std::move(made_vec).error());
        result = std::move(*made_vec);
        // Refers to the Vec now owned by `result`, so `result` must not be assigned again while
        // pieces are being pushed.
        heap::Vec& v = *result.as<heap::Vec>();
        std::string_view const t = **s;
        // Holds views into the text borrowed by `s`, not copies; `s` has to live until the last
        // loop has turned each view into a String. Collecting first lets both ways of splitting
        // share that loop.
        std::vector<std::string_view> parts;
        if (sep.empty()) {
            // As Rust: an empty piece, each character, an empty piece.
            parts.push_back({});
            // Steps by decoded length so that multi-byte characters stay whole: "ab" ends up as
            // "", "a", "b", "".
            for (std::size_t at = 0; at < t.size();) {
                std::size_t const n = utf8::decode(t, at).length;
                parts.push_back(t.substr(at, n));
                at += n;
            }
            parts.push_back({});
        } else {
            std::size_t at = 0;
            for (std::size_t hit = t.find(sep); hit != std::string_view::npos; hit = t.find(sep, at)) {
                parts.push_back(t.substr(at, hit - at));
                at = hit + sep.size();
            }
            // Adds what follows the last match, even when that is empty. So "a,,b" gives "a", "",
            // "b", "a," gives "a" and "", and text without a match gives one piece holding all of
            // it.
            parts.push_back(t.substr(at));
        }
        for (std::string_view part : parts) {
            auto piece = Value::string(part);
            if (!piece)
                return fail(std::move(piece).error());
            if (Status pushed = push_to(v, std::move(*piece)); !pushed)
                return pushed;
        }
        return {};
    }

    Status chars(NativeCall&, std::span<Value> args, Value& result)
    {
        auto s = text_arg(args, 0);
        if (!s)
            return fail(std::move(s).error());
        auto made_vec = Value::vec();
        if (!made_vec)
            return fail(std::move(made_vec).error());
        result = std::move(*made_vec);
        heap::Vec& v = *result.as<heap::Vec>();
        std::string_view const t = **s;
        for (std::size_t at = 0; at < t.size();) {
            utf8::Decoded const d = utf8::decode(t, at);
            // Each malformed step yields one replacement character, U+FFFD, so the Vec holds valid
            // characters even for damaged text.
            if (Status pushed = push_to(v, Value::character(d.valid ? d.scalar : 0xFFFD)); !pushed)
                return pushed;
            at += d.length;
        }
        return {};
    }

    // Builds a Bytes value from the text and leaves the String unchanged. It is registered under
    // two names, `as_bytes` and `into_bytes`, which therefore behave alike.
    Status as_bytes(NativeCall&, std::span<Value> args, Value& result)
    {
        auto s = text_arg(args, 0);
        if (!s)
            return fail(std::move(s).error());
        return made(Value::bytes(**s), result);
    }

    // --- Bytes ---------------------------------------------------------------------

    Status new_bytes(NativeCall&, std::span<Value>, Value& result)
    {
        return made(Value::bytes(""), result);
    }

    // Narrows a count to one byte. `count_arg` has already refused negative numbers, so only the
    // upper limit is left to test: 255 passes and 256 is out of range for u8.
    Result<uint8_t, VmError> byte_arg(std::span<Value const> args, std::size_t i)
    {
        auto n = count_arg(args, i);
        if (!n)
            return fail(std::move(n).error());
        if (*n > 255)
            return fail(err::bad_argument(i, err::out_of_range(std::to_string(*n), "u8")));
        return static_cast<uint8_t>(*n);
    }

    // Checks every item before the Bytes value is made, so one bad item fails the call with
    // nothing built.
    Status bytes_from_vec(NativeCall&, std::span<Value> args, Value& result)
    {
        auto v = object_arg<heap::Vec>(args, 0, Tag::Vec, "Vec", false);
        if (!v)
            return fail(std::move(v).error());
        std::string data;
        std::span<Value const> const items((*v)->items, (*v)->size);
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto b = byte_arg(items, i);
            // The error from `byte_arg` is replaced because its index is the position within the
            // Vec, which would read as an argument position; the Vec itself is argument 0.
            if (!b)
                return fail(err::bad_argument(0, VmError(VmErrorKind::TypeMismatch, "every item must be a byte")));
            data += static_cast<char>(*b);
        }
        return made(Value::bytes(data), result);
    }

    Status bytes_push(NativeCall&, std::span<Value> args, Value& result)
    {
        auto b = bytes_arg(args, 0, true);
        auto byte = byte_arg(args, 1);
        if (!b)
            return fail(std::move(b).error());
        if (!byte)
            return fail(std::move(byte).error());
        char const c = static_cast<char>(*byte);
        result = Value::unit();
        // The view is given an explicit length of 1, so a zero byte is appended like any other and
        // does not end the text.
        return append(**b, std::string_view(&c, 1));
    }

    Status bytes_pop(NativeCall&, std::span<Value> args, Value& result)
    {
        auto b = bytes_arg(args, 0, true);
        if (!b)
            return fail(std::move(b).error());
        Buffer& buffer = **b;
        // An empty buffer gives None, and the test must come first because the size is unsigned
        // and decrementing it from 0 would wrap.
        if (buffer.size == 0) {
            result = Value::none();
            return {};
        }
        uint8_t const last = static_cast<uint8_t>(buffer.data[--buffer.size]);
        return made(Value::some(Value::unsigned_integer(last)), result);
    }

    // Serves both `first` and `last`, chosen at compile time. The empty case returns None before
    // `front` or `back` is called, as neither is defined on an empty view. The cast to uint8_t
    // keeps bytes of 128 and above positive where char is signed.
    template<bool first> Status bytes_end(NativeCall&, std::span<Value> args, Value& result)
    {
        auto b = bytes_arg(args, 0);
        if (!b)
            return fail(std::move(b).error());
        std::string_view const data = (*b)->view();
        if (data.empty()) {
            result = Value::none();
            return {};
        }
        uint8_t const byte = static_cast<uint8_t>(first ? data.front() : data.back());
        return made(Value::some(Value::unsigned_integer(byte)), result);
    }

    Status bytes_extend(NativeCall&, std::span<Value> args, Value& result)
    {
        auto b = bytes_arg(args, 0, true);
        if (!b)
            return fail(std::move(b).error());
        // The input is gathered here before the receiver is touched. That way a bad item leaves
        // the receiver as it was, as with [1, 300], where not even the 1 is appended, and
        // extending a buffer with itself reads from a separate copy.
        std::string data;
        if (args[1].tag() == Tag::Bytes) {
            Buffer const& from = *args[1].as<Buffer>();
            if (&from != *b && !heap::can_read(from))
                return fail(err::bad_argument(1, heap::access_error(from, "Bytes")));
            data = from.view();
        } else {
            auto v = object_arg<heap::Vec>(args, 1, Tag::Vec, "Bytes", false);
            if (!v)
                return fail(std::move(v).error());
            std::span<Value const> const items((*v)->items, (*v)->size);
            for (std::size_t i = 0; i < items.size(); ++i) {
                auto byte = byte_arg(items, i);
                if (!byte)
                    return fail(err::bad_argument(1, VmError(VmErrorKind::TypeMismatch, "every item must be a byte")));
                data += static_cast<char>(*byte);
            }
        }
        result = Value::unit();
        return append(**b, data);
    }

    Status bytes_into_vec(NativeCall&, std::span<Value> args, Value& result)
    {
        auto b = bytes_arg(args, 0);
        if (!b)
            return fail(std::move(b).error());
        std::string_view const data = (*b)->view();
        std::size_t failed = 0;
        heap::Vec* v = heap::new_vec(data.size(), failed);
        if (!v)
            return fail(heap::memory_error(failed));
        // Each item is constructed in place in storage requested for exactly `data.size()` items.
        // The size is set only after the loop, so it does not count items that have not been
        // constructed yet.
        for (std::size_t i = 0; i < data.size(); ++i)
            new (&v->items[i]) Value(Value::unsigned_integer(static_cast<uint8_t>(data[i])));
        v->size = data.size();
        result = Value::adopt(v);
        return {};
    }

} // namespace

// Counts bytes for String and Bytes, so "é" has length 2, and elements or entries for the other
// kinds. Unit counts as a tuple of none and gives 0.
Status length(NativeCall&, std::span<Value> args, Value& result)
{
    Value const& v = args[0];
    // Only heap values have an object whose access can be checked, so `is_heap` has to be tested
    // before `raw_object` is followed.
    if (v.is_heap() && !heap::can_read(*v.raw_object()))
        return fail(err::bad_argument(0, heap::access_error(*v.raw_object(), user_text(v.type_name()))));
    switch (v.tag()) {
    case Tag::String:
    case Tag::Bytes:
        result = Value::unsigned_integer(v.as<heap::Buffer>()->size);
        return {};
    case Tag::Vec:
        result = Value::unsigned_integer(v.as<heap::Vec>()->size);
        return {};
    case Tag::Tuple:
        result = Value::unsigned_integer(v.as<heap::Inline>()->count);
        return {};
    case Tag::Unit:
        result = Value::unsigned_integer(0);
        return {};
    case Tag::Object:
        result = Value::unsigned_integer(v.as<heap::Map>()->size);
        return {};
    default:
        return fail(VmError(VmErrorKind::Missing, "no method `len` on `" + user_text(v.type_name()) + "`"));
    }
}

Status is_empty(NativeCall& cx, std::span<Value> args, Value& result)
{
    if (Status s = length(cx, args, result); !s)
        return s;
    // Reads back the length just stored in `result` and overwrites it with the answer. This relies
    // on every successful path of `length` storing an unsigned integer; a new case there must do
    // the same.
    result = Value::boolean(result.raw_u64() == 0);
    return {};
}

// Binds names to bodies. Each count includes the receiver, so a method taking one argument is
// registered with 2, and it must match the highest index the body reads, since the bodies do not
// test the size themselves. Entries made with `function` have no receiver tags and are reached by
// path only. A registration the module refuses aborts the process.
void install_text(Module& m)
{
    std::initializer_list<Tag> const string = { Tag::String };
    function(m, STRING, "new", 0, new_string);
    function(m, STRING, "from", 1, string_from);
    function(m, STRING, "from_utf8", 1, string_from_utf8);
    function(m, STRING, "len", 1, length);
    function(m, STRING, "is_empty", 1, is_empty);
    method(m, string, STRING, "contains", 2, text_test<contains>);
    method(m, string, STRING, "starts_with", 2, text_test<starts_with>);
    method(m, string, STRING, "ends_with", 2, text_test<ends_with>);
    method(m, string, STRING, "char_at", 2, char_at);
    method(m, string, STRING, "get", 2, string_get);
    method(m, string, STRING, "push", 2, string_push);
    method(m, string, STRING, "push_str", 2, string_push_str);
    method(m, string, STRING, "clear", 1, buffer_clear);
    method(m, string, STRING, "trim", 1, trim);
    method(m, string, STRING, "trim_end", 1, trim_end);
    method(m, string, STRING, "replace", 3, replace);
    method(m, string, STRING, "to_lowercase", 1, change_case<true>);
    method(m, string, STRING, "to_uppercase", 1, change_case<false>);
    method(m, string, STRING, "split_once", 2, split_once);
    method(m, string, STRING, "split", 2, split);
    method(m, string, STRING, "chars", 1, chars);
    method(m, string, STRING, "parse_int", 1, parse_i64);
    method(m, string, STRING, "parse_float", 1, parse_f64);
    method(m, string, STRING, "as_bytes", 1, as_bytes);
    method(m, string, STRING, "into_bytes", 1, as_bytes);

    std::initializer_list<Tag> const bytes = { Tag::Bytes };
    function(m, BYTES, "new", 0, new_bytes);
    function(m, BYTES, "from_vec", 1, bytes_from_vec);
    function(m, BYTES, "len", 1, length);
    function(m, BYTES, "is_empty", 1, is_empty);
    method(m, bytes, BYTES, "push", 2, bytes_push);
    method(m, bytes, BYTES, "pop", 1, bytes_pop);
    method(m, bytes, BYTES, "first", 1, bytes_end<true>);
    method(m, bytes, BYTES, "last", 1, bytes_end<false>);
    method(m, bytes, BYTES, "extend", 2, bytes_extend);
    method(m, bytes, BYTES, "clear", 1, buffer_clear);
    method(m, bytes, BYTES, "into_vec", 1, bytes_into_vec);
}

} // namespace rune::stdlib
