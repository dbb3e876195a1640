// Compiling a language's queries into a highlight configuration, and reading
// each pattern's predicates into tests the highlight walk runs per match.

#include "wendle_editor/highlight/grammar.hpp"

#include <re2/re2.h>

#include <string>

namespace wendle_editor::highlight {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    std::string_view error_kind(TSQueryError error)
    {
        // The result completes the "does not compile: " message in `make`. With no default case, a
        // compiler can point out an enumerator added later.
        switch (error) {
        case TSQueryErrorSyntax:
            return "a syntax error";
        case TSQueryErrorNodeType:
            return "an unknown node type";
        case TSQueryErrorField:
            return "an unknown field";
        case TSQueryErrorCapture:
            return "an unknown capture";
        case TSQueryErrorStructure:
            return "an impossible pattern";
        case TSQueryErrorLanguage:
            return "a grammar of another version";
        case TSQueryErrorNone:
            break;
        }
        return "an error";
    }

    struct Step {
        TSQueryPredicateStepType type;
        // Points into the query's own strings, so a step is good only while the query lives.
        std::string_view value;
        // The capture's id in a capture step; in a text step it numbers the string and isn't read.
        uint32_t id = 0;
    };

    /// Where a byte of the joined query text came from, for messages.
    struct Pieces {
        size_t locals_start = 0;
        size_t highlights_start = 0;

        std::string where(std::string const& name, size_t offset) const
        {
            // Tested from the last part back, as each start bounds only from below. With 10 bytes
            // of injections and 20 of locals the starts are 11 and 32, so offset 35 is highlights
            // byte 3 and offset 15 is locals byte 4. Offsets count in the texts given to `make`.
            if (offset >= highlights_start)
                return "the " + name + " highlights query at byte " + std::to_string(offset - highlights_start);
            if (offset >= locals_start)
                return "the " + name + " locals query at byte " + std::to_string(offset - locals_start);
            return "the " + name + " injections query at byte " + std::to_string(offset);
        }
    };

    bool strip_prefix(std::string_view& text, std::string_view prefix)
    {
        // `text` changes only when the prefix is there, so a failed try leaves the name whole for
        // the next test.
        if (!text.starts_with(prefix))
            return false;
        text.remove_prefix(prefix.size());
        return true;
    }

    /// Reads one predicate (its steps without the closing Done) into the
    /// pattern's lists. Unknown predicates and directives are noted and
    /// otherwise left alone.
    Result<void> read_predicate(
        Configuration& config, uint32_t pattern, std::vector<Step> const& steps, std::string const& place)
    {
        if (steps.empty() || steps[0].type != TSQueryPredicateStepTypeString)
            return fail(ErrorKind::InvalidData, place + ": a predicate must start with its name");
        std::string_view const full = steps[0].value;
        auto malformed = [&](std::string_view why) {
            return fail(ErrorKind::InvalidData, place + ": #" + std::string(full) + " " + std::string(why));
        };
        // The name is step 0, so the arguments are steps 1 to `args`. Each branch checks this
        // count before it looks at a step by index.
        size_t const args = steps.size() - 1;
        auto is_capture = [&](size_t i) { return steps[i].type == TSQueryPredicateStepTypeCapture; };

        std::string_view op = full;
        TextPredicate predicate;
        // The two any-of forms are settled before any prefix is stripped, or "any-of?" would lose
        // its "any-" and become "of?".
        if (op == "not-any-of?") {
            predicate.positive = false;
            op = "any-of?";
        } else if (op != "any-of?") {
            // The order matters: "any-not-eq?" loses "any-", then "not-", and ends as "eq?" with
            // both flags changed. "not-any-eq?" ends as "any-eq?", which no branch knows, and is
            // noted as ignored.
            predicate.any = strip_prefix(op, "any-");
            predicate.positive = !strip_prefix(op, "not-");
        }

        if (op == "eq?") {
            if (args != 2 || !is_capture(1))
                return malformed("takes a capture and a capture or a text");
            predicate.capture = steps[1].id;
            if (is_capture(2)) {
                predicate.op = TextPredicate::Op::EqCapture;
                predicate.other = steps[2].id;
            } else {
                predicate.op = TextPredicate::Op::EqText;
                predicate.text = std::string(steps[2].value);
            }
        } else if (op == "match?" || op == "lua-match?") {
            if (args != 2 || !is_capture(1) || is_capture(2))
                return malformed("takes a capture and a pattern");
            std::string expression = op == "match?" ? std::string(steps[2].value) : lua_pattern_regex(steps[2].value);
            RE2::Options options;
            // RE2 would otherwise log a bad pattern itself; here the error goes into the returned
            // message instead.
            options.set_log_errors(false);
            // The constructor doesn't throw on a bad pattern, so `ok` has to be asked before the
            // expression is kept.
            auto regex = std::make_shared<RE2 const>(expression, options);
            if (!regex->ok())
                return malformed("has an invalid pattern: " + regex->error());
            predicate.op = TextPredicate::Op::Match;
            predicate.capture = steps[1].id;
            predicate.regex = std::move(regex);
        } else if (op == "any-of?") {
            if (args < 2 || !is_capture(1))
                return malformed("takes a capture and texts");
            predicate.op = TextPredicate::Op::AnyOf;
            predicate.capture = steps[1].id;
            for (size_t i = 2; i < steps.size(); ++i) {
                if (is_capture(i))
                    return malformed("takes texts after its capture");
                predicate.values.emplace_back(steps[i].value);
            }
        } else {
            // Properties and directives: colouring needs two of them.
            if (full == "is-not?" && args >= 1 && !is_capture(1) && steps[1].value == "local") {
                // Kept as a flag of the whole pattern, and the early return keeps it out of the
                // list of text tests.
                config.non_local[pattern] = true;
                return {};
            }
            if (full == "set!" && args == 2 && steps[1].value == "local.scope-inherits") {
                // Any value but "true" turns inheritance off.
                config.scope_inherits[pattern] = steps[2].value == "true";
                return {};
            }
            // The full name is noted, prefixes included, and the set holds it once however many
            // patterns use it. A "set!" with another property lands here too.
            config.ignored.insert("#" + std::string(full));
            return {};
        }
        config.predicates[pattern].push_back(std::move(predicate));
        return {};
    }

    Result<void> read_predicates(Configuration& config, Pieces const& pieces)
    {
        TSQuery const* query = config.query.get();
        uint32_t const patterns = ts_query_pattern_count(query);
        // The three lists get one entry per pattern before any predicate is read, because
        // `read_predicate` writes to them by index. The defaults are those of a pattern that says
        // nothing: no tests, applies to locals, scope inherits.
        config.predicates.assign(patterns, {});
        config.non_local.assign(patterns, false);
        config.scope_inherits.assign(patterns, true);
        std::vector<Step> steps;
        for (uint32_t pattern = 0; pattern < patterns; ++pattern) {
            uint32_t count = 0;
            // The runtime gives a pattern's predicates as one flat run of steps, each predicate
            // closed by a Done step. (#eq? @a "x") arrives as text "eq?", capture a, text "x",
            // Done.
            TSQueryPredicateStep const* raw = ts_query_predicates_for_pattern(query, pattern, &count);
            // The place is where the pattern starts, not the predicate, so all predicates of one
            // pattern report the same byte.
            std::string const place = pieces.where(config.name, ts_query_start_byte_for_pattern(query, pattern));
            steps.clear();
            for (uint32_t i = 0; i < count; ++i) {
                TSQueryPredicateStep const& step = raw[i];
                if (step.type == TSQueryPredicateStepTypeDone) {
                    WENDLE_TRY(read_predicate(config, pattern, steps, place));
                    steps.clear();
                    continue;
                }
                uint32_t length = 0;
                // Captures and strings are numbered separately, so the step's type decides which
                // table its id is looked up in.
                char const* text = step.type == TSQueryPredicateStepTypeCapture
                    ? ts_query_capture_name_for_id(query, step.value_id, &length)
                    : ts_query_string_value_for_id(query, step.value_id, &length);
                steps.push_back(Step { step.type, std::string_view(text, length), step.value_id });
            }
        }
        return {};
    }

} // namespace

Result<Configuration> Configuration::make(TSLanguage const* language, std::string name, std::string_view highlights,
    std::string_view injections, std::string_view locals)
{
    if (!language)
        return fail(ErrorKind::InvalidInput, "grammar " + name + ": missing");
    // Checked before the query is compiled, so an unsuitable grammar is reported with its version
    // number.
    uint32_t const version = ts_language_version(language);
    if (version < TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION || version > TREE_SITTER_LANGUAGE_VERSION)
        return fail(ErrorKind::Unsupported,
            "grammar " + name + ": language version " + std::to_string(version) + " cannot be loaded");

    // One query, injections first: the walk tells the three apart by the
    // patterns' start bytes.
    std::string source;
    source.reserve(injections.size() + locals.size() + highlights.size() + 2);
    source += injections;
    // The line break also ends a comment on the last line of one text, which would otherwise
    // swallow the start of the next. The part's start is taken after it, so offsets within each
    // part begin at 0.
    source += '\n';
    Pieces pieces;
    pieces.locals_start = source.size();
    source += locals;
    source += '\n';
    pieces.highlights_start = source.size();
    source += highlights;

    Configuration config;
    // `name` is empty or unspecified from here on; later messages must use `config.name`.
    config.name = std::move(name);
    config.language = language;
    uint32_t error_offset = 0;
    TSQueryError error = TSQueryErrorNone;
    config.query.reset(
        ts_query_new(language, source.data(), static_cast<uint32_t>(source.size()), &error_offset, &error));
    if (!config.query)
        return fail(ErrorKind::InvalidData,
            pieces.where(config.name, error_offset) + " does not compile: " + std::string(error_kind(error)));

    TSQuery const* query = config.query.get();
    uint32_t const patterns = ts_query_pattern_count(query);
    // Patterns are numbered in source order, so counting those that start before a boundary gives
    // the index of the first one after it. Two injections, three locals and four highlights give a
    // locals index of 2 and a highlights index of 5, the injections being counted in both.
    for (uint32_t pattern = 0; pattern < patterns; ++pattern) {
        uint32_t start = ts_query_start_byte_for_pattern(query, pattern);
        if (start < pieces.locals_start)
            ++config.locals_pattern_index;
        if (start < pieces.highlights_start)
            ++config.highlights_pattern_index;
    }

    uint32_t const captures = ts_query_capture_count(query);
    config.highlight_of_capture.resize(captures);
    for (uint32_t id = 0; id < captures; ++id) {
        uint32_t length = 0;
        char const* text = ts_query_capture_name_for_id(query, id, &length);
        std::string_view capture(text, length);
        // Stays empty for a capture that fits no recognised name.
        config.highlight_of_capture[id] = recognise(capture);
        // A capture name has one id throughout the joined query, so one id for each role is
        // enough. A role the queries never mention stays unset.
        if (capture == "local.scope")
            config.local_scope_capture = id;
        else if (capture == "local.definition")
            config.local_definition_capture = id;
        else if (capture == "local.definition-value")
            config.local_definition_value_capture = id;
        else if (capture == "local.reference")
            config.local_reference_capture = id;
    }

    // Needs the name and the compiled query in place. If it fails, `config` is dropped and its
    // deleter frees the query.
    WENDLE_TRY(read_predicates(config, pieces));
    return config;
}

} // namespace wendle_editor::highlight
