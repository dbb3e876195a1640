/*
 * Puts a script's questions to the application, waits for the answers and turns them into what the
 * script gets. `ask` settles the time limit and `ask_within` sends and waits; `done_of`,
 * `value_of`, `list_of` and `id_of` build on them and differ mainly in what they make of an answer
 * that carries no value. A running number in the Host ties each answer to its question. The
 * remaining functions ask nothing: they convert ids, parsed JSON and bytes between script values
 * and plain ones.
 */
#include "wendle_script/host/host.hpp"

#include "wendle_script/values.hpp"

#include <fmt/format.h>

namespace wendle_script::host {

namespace {

    constexpr std::string_view NO_ANSWER = "wendle didn't answer in time";

} // namespace

Answer ask(Question question)
{
    // Read before the question is moved into the call below.
    Duration limit = question.time_limit();
    // The Host's limit can only shorten the wait: with a question's own limit of 10 s, a Host
    // limit of 5 s gives 5, and one of 20 s still gives 10.
    if (std::optional<Duration> const shorter = with([](Host& host) { return host.answer_limit; }))
        limit = std::min(limit, *shorter);
    return ask_within(std::move(question), limit);
}

Answer ask_within(Question question, Duration limit)
{
    std::uint64_t const id = with([](Host& host) { return ++host.last_question; });
    send(from_script::Ask { std::move(question), id });
    // Taken once: an answer to a question given up earlier neither shortens
    // nor lengthens the wait.
    Instant const deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Worked out afresh each round: with a limit of 5 s, a stale answer that arrives after 2 s
        // leaves 3 s for the right one. The floor of zero keeps a passed deadline from giving a
        // negative wait.
        Duration const left = std::max(deadline - std::chrono::steady_clock::now(), Duration::zero());
        std::optional<Answered> got = with([&](Host& host) { return host.answers.receive_for(left); });
        if (!got)
            return Answer::failed(std::string(NO_ANSWER));
        // An answer with another number belongs to a question given up earlier. It is dropped here
        // and the wait goes on; taken as it came, it would answer the wrong question.
        if (got->first == id)
            return std::move(got->second);
    }
}

rune::Result<void, std::string> done_of(Question question)
{
    Answer answer = ask(std::move(question));
    // Only a failure counts: a value the application sends along is ignored.
    if (auto* failed = std::get_if<Answer::Failed>(&answer.kind))
        return fail(std::move(failed->text));
    return {};
}

rune::Result<std::optional<rune::Value>, std::string> value_of(Question question)
{
    Answer answer = ask(std::move(question));
    if (auto* failed = std::get_if<Answer::Failed>(&answer.kind))
        return fail<std::optional<rune::Value>>(std::move(failed->text));
    auto* value = std::get_if<Answer::Value>(&answer.kind);
    // An empty optional means the application was done without a value, which is a success; a
    // failure travels in the Result around it.
    if (!value)
        return std::optional<rune::Value>();
    auto converted = values::to_rune_at(value->value, 0);
    if (!converted)
        return fail<std::optional<rune::Value>>(std::move(converted).error());
    return std::optional<rune::Value>(std::move(*converted));
}

rune::Result<rune::Value, std::string> list_of(Question question)
{
    Answer answer = ask(std::move(question));
    if (auto* failed = std::get_if<Answer::Failed>(&answer.kind))
        return fail<rune::Value>(std::move(failed->text));
    auto* value = std::get_if<Answer::Value>(&answer.kind);
    // Done without a value becomes an empty list, so the script can loop over the result either
    // way. A value is passed on whatever its kind.
    if (!value) {
        auto empty = rune::Value::vec();
        if (!empty)
            return fail<rune::Value>(empty.error().describe());
        return std::move(*empty);
    }
    return values::to_rune_at(value->value, 0);
}

rune::Result<std::string, std::string> id_of(Question question, std::string_view what)
{
    Answer answer = ask(std::move(question));
    if (auto* failed = std::get_if<Answer::Failed>(&answer.kind))
        return fail<std::string>(std::move(failed->text));
    if (auto* value = std::get_if<Answer::Value>(&answer.kind)) {
        // The inner variant is the plain value's own. A number or a list falls through to the same
        // message as an answer with no value.
        if (auto* text = std::get_if<std::string>(&value->value.value))
            return std::move(*text);
    }
    return fail<std::string>(fmt::format("{} didn't say what it added", what));
}

} // namespace wendle_script::host

namespace wendle_script::host {

rune::Result<std::vector<std::string>, std::string> ids_of(rune::Value const& value, std::string_view caller)
{
    std::string const refusal = fmt::format("{} takes an id, or a list of ids", caller);
    // The conversion's own words are dropped: the caller's say what it takes.
    auto plain = values::from_rune_at(value, 0);
    if (!plain)
        return fail<std::vector<std::string>>(refusal);
    if (auto* text = std::get_if<std::string>(&plain->value))
        return std::vector<std::string> { std::move(*text) };
    auto* list = std::get_if<wendle_plugin::store::Value::List>(&plain->value);
    if (!list)
        return fail<std::vector<std::string>>(refusal);
    std::vector<std::string> out;
    out.reserve(list->size());
    // One item that isn't text refuses the whole list: ["a", 1] fails rather than giving "a".
    // Order and duplicates are kept, and an empty list gives no ids.
    for (wendle_plugin::store::Value& item : *list) {
        auto* text = std::get_if<std::string>(&item.value);
        if (!text)
            return fail<std::vector<std::string>>(refusal);
        out.push_back(std::move(*text));
    }
    return out;
}

rune::Result<rune::Value, std::string> parsed(rune::Result<nlohmann::json, std::string> const& outcome)
{
    // There are two levels of failure here. An error in `outcome` becomes an `Err` value that the
    // script can match on, and the call itself succeeds; the call fails only when a script value
    // can't be built.
    if (!outcome) {
        auto text = rune::Value::string(outcome.error());
        if (!text)
            return fail<rune::Value>(text.error().describe());
        auto err = rune::Value::err(std::move(*text));
        if (!err)
            return fail<rune::Value>(err.error().describe());
        return std::move(*err);
    }
    auto document = values::from_json_at(*outcome, 0);
    if (!document)
        return fail<rune::Value>(std::move(document).error());
    auto ok = rune::Value::ok(std::move(*document));
    if (!ok)
        return fail<rune::Value>(ok.error().describe());
    return std::move(*ok);
}

rune::Result<std::vector<std::uint8_t>, std::string> bytes_of(rune::Value const& value, std::string_view what)
{
    // Copies bytes, not characters: a UTF-8 “é” comes out as the two numbers 195 and 169.
    auto const copied = [](std::string_view data) { return std::vector<std::uint8_t>(data.begin(), data.end()); };
    if (auto text = value.string_view())
        return copied(**text);
    if (auto bytes = value.bytes_view())
        return copied(**bytes);
    return fail<std::vector<std::uint8_t>>(fmt::format("{} is made from text or bytes", what));
}

} // namespace wendle_script::host
