// The application's requests beyond events, each served the same way: the
// callback the script registered is looked up in its Host, its arguments are
// made inside the call (so they cost the call and are made only when there
// is a callback), it runs by the call rule, and what it gave is answered;
// the answer always leaves before the request's one failure text.

#include "wendle_script/worker.hpp"

#include "wendle_script/handles.hpp"
#include "wendle_script/host/templates.hpp"
#include "wendle_script/note.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <functional>
#include <string_view>
#include <utility>
#include <variant>

namespace wendle_script::worker {

namespace {

    using Value = wendle_plugin::store::Value;
    using Arguments = rune::Result<std::vector<rune::Value>, std::string>;

    // Each prefix carries its final slash, so a view that only starts with the same word isn't
    // taken for one, and cutting off the prefix's size leaves just what follows the slash.
    constexpr std::string_view BOARD = "board/";
    constexpr std::string_view WIZARD = "wizard/";
    constexpr std::string_view DIALOG = "dialog/";
    // A whole view name, compared for equality in `suggest`; unlike the three above, it isn't a
    // prefix.
    constexpr std::string_view SETTINGS = "@settings";

    // Making a script string can fail, so the error is turned into plain text here and can pass
    // through `Made` as the call's failure.
    rune::Result<rune::Value, std::string> text_value(std::string_view text)
    {
        auto made = rune::Value::string(text);
        if (!made)
            return rune::fail(made.error().describe());
        return std::move(*made);
    }

    /// `Some(text)`, or `None` for no text.
    rune::Result<rune::Value, std::string> optional_text(std::optional<std::string> const& text)
    {
        // No text is a value of its own, not a failure: the script gets `None`, while `Some("")`
        // still means a text that is empty.
        if (!text)
            return rune::Value::none();
        auto inner = text_value(*text);
        if (!inner)
            return inner;
        // Wrapping is a second step that can fail apart from making the string, so it's checked on
        // its own.
        auto made = rune::Value::some(std::move(*inner));
        if (!made)
            return rune::fail(made.error().describe());
        return std::move(*made);
    }

    /// Collects made arguments in order; the first that couldn't be made
    /// is the call's failure.
    class Made {
    public:
        // Returns itself so that calls can be chained. After a failure later values are dropped,
        // though the caller has still made them; only the first failure's text is kept.
        Made& add(rune::Result<rune::Value, std::string> value)
        {
            if (m_failure)
                return *this;
            if (!value)
                m_failure = std::move(value).error();
            else
                m_values.push_back(std::move(*value));
            return *this;
        }
        Made& add(rune::Value value) { return add(rune::Result<rune::Value, std::string>(std::move(value))); }
        // Plain content is converted here, and a conversion that fails counts like any other
        // argument that couldn't be made.
        Made& add(Value const& plain) { return add(values::to_rune_at(plain, 0)); }
        // Moves the values or the failure out, so it's to be called once, as the last step.
        // Arguments collected before a failure never reach the callback, which is given the full
        // list or isn't called.
        Arguments done()
        {
            if (m_failure)
                return rune::fail(std::move(*m_failure));
            return std::move(m_values);
        }

    private:
        std::vector<rune::Value> m_values;
        // Once set it stays set, and it decides what `done` gives, whatever `m_values` holds by
        // then.
        std::optional<std::string> m_failure;
    };

    /// A wizard step: one "+" or "-", then digits only, within 64 bits.
    std::optional<std::int64_t> step_of(std::string_view text)
    {
        // The sign may be left out: "2" gives 2, "+1" gives 1 and "-1" gives -1, while "", "+",
        // "+-1" and "2a" give nothing.
        std::string_view digits = text;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
            digits.remove_prefix(1);
        // This also turns away an empty `text`, which the `text.front()` below relies on. Only one
        // sign was cut off, so a second one fails the digit check.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        // `from_chars` takes a "-" but no "+".
        std::string_view const parsed = text.front() == '+' ? digits : text;
        std::int64_t step = 0;
        auto const [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), step);
        // Digits alone don't prove the number fits: "9223372036854775808" is one past the largest
        // 64-bit value and comes back as an error here.
        if (error != std::errc() || end != parsed.data() + parsed.size())
            return std::nullopt;
        return step;
    }

    /// The callback key of a wizard's view: "wizard/" and the text up to
    /// the last "/" after it, or the whole view without one.
    std::string wizard_key(std::string_view view)
    {
        // The view must start with "wizard/", as callers check first; `substr` throws when the
        // view is shorter than the prefix.
        std::string_view const rest = view.substr(WIZARD.size());
        // The last slash counts, so a key may hold slashes itself: "wizard/a/b/2" gives
        // "wizard/a/b". What follows the slash isn't checked to be a step.
        std::size_t const slash = rest.rfind('/');
        return std::string(WIZARD) + std::string(slash == std::string_view::npos ? rest : rest.substr(0, slash));
    }

    /// A board view's kind and card id: split at the first "/" after
    /// "board/"; no "/" leaves the card id empty.
    std::pair<std::string, std::string> board_parts(std::string_view view)
    {
        std::string_view const rest = view.substr(BOARD.size());
        // The first slash counts here, so a card id may hold slashes but a kind can't:
        // "board/tasks/a/b" gives "tasks" and "a/b".
        std::size_t const slash = rest.find('/');
        if (slash == std::string_view::npos)
            return { std::string(rest), "" };
        return { std::string(rest.substr(0, slash)), std::string(rest.substr(slash + 1)) };
    }

    // An empty list stands for content with nothing in it, which `card` and `board_card` answer
    // with when no callback is registered.
    Value empty_content()
    {
        return Value::List {};
    }

    Value error_content(std::string const& failure)
    {
        // Shaped like the content a callback gives, with a "kind" and its fields, so a failure
        // travels in the same `View` message as a success.
        return table({ { "kind", "error" }, { "text", fmt::format("This couldn't be shown: {}", failure) } });
    }

    /// The value a callback returned as plain content; its conversion's
    /// text when it can't be kept.
    rune::Result<Value, std::string> content_of(Outcome outcome)
    {
        // A call that failed and a result that can't be converted end up as the same kind of
        // error, so `shown` needs only one failure path.
        if (!outcome)
            return rune::fail(std::move(outcome).error());
        return values::from_rune_at(*outcome, 0);
    }

    /// Answers with `content`, or with the error content in its place and
    /// gives the failure "{label}: {why}".
    std::optional<std::string> shown(
        std::function<void(Value)> const& answer, rune::Result<Value, std::string> content, std::string_view label)
    {
        // `answer` is called exactly once on either path, and before the failure is returned. The
        // view gets the reason without the label; the caller gets it with the label.
        if (!content) {
            answer(error_content(content.error()));
            return fmt::format("{}: {}", label, content.error());
        }
        answer(std::move(*content));
        return std::nullopt;
    }

    bool may_read_notes()
    {
        using wendle_plugin::permission::Permission;
        // Either permission is enough. It's asked anew at each render, so the answer follows what
        // is held at that moment.
        return host::held(Permission::NotesRead) || host::held(Permission::Editor);
    }

    // For requests where what the callback returned doesn't matter: a success is dropped and gives
    // no text, which is how a request says that nothing failed.
    std::optional<std::string> labelled(Outcome const& outcome, std::string_view label)
    {
        if (outcome)
            return std::nullopt;
        return fmt::format("{}: {}", label, outcome.error());
    }

    /// A click or a change in `view`: the callback `lookup` finds for it,
    /// called with what `leading` adds, then a board card's reference, the
    /// note's path, or nothing, by the kind of view.
    std::optional<std::string> pointed(Runner& runner, std::string const& view,
        std::optional<host::Callback> (*lookup)(std::string_view), std::function<void(Made&)> const& leading,
        std::optional<std::string> const& path)
    {
        // Says which last argument the callback takes. A view with none of the three prefixes
        // keeps `Path` and is looked up under its whole name.
        enum class Tail { None, Reference, Path } tail = Tail::Path;
        std::string key = view;
        std::string card;
        if (view.starts_with(BOARD)) {
            auto [kind, id] = board_parts(view);
            // The card id isn't part of the key, so one callback serves all cards of a kind:
            // "board/tasks/42" looks up "board/tasks", and "42" goes into the reference.
            key = std::string(BOARD) + kind;
            card = std::move(id);
            tail = Tail::Reference;
        } else if (view.starts_with(WIZARD)) {
            key = wizard_key(view);
            tail = Tail::None;
        } else if (view.starts_with(DIALOG)) {
            tail = Tail::None;
        }
        // A view without a callback for this is no failure; the click or change is just dropped.
        std::optional<host::Callback> const fn = lookup(key);
        if (!fn)
            return std::nullopt;
        // The lambda captures by reference, so `card`, `path` and `leading` must outlive the call,
        // as they do here.
        Outcome const outcome = runner.call_with(*fn, runner.call_budget, [&]() -> Arguments {
            Made made;
            leading(made);
            // The order is what the script's function sees: the leading arguments first, then the
            // tail. With `Tail::None` nothing is added, not even a `None`, so the function takes
            // one argument fewer.
            if (tail == Tail::Reference)
                made.add(runner.board_card_ref(card, path));
            else if (tail == Tail::Path)
                made.add(optional_text(path ? std::optional(values::relative(*path, runner.vault)) : std::nullopt));
            return made.done();
        });
        // The failure names the full view, with card id or step, rather than the shorter key that
        // was looked up.
        return labelled(outcome, view);
    }

    /// Calls each of `callbacks` with its own `value`; the first failure
    /// ends the delivery, told under what `label` gives.
    template<typename Label>
    std::optional<std::string> each(
        Runner& runner, std::vector<host::Callback> const& callbacks, Value const& value, Label const& label)
    {
        // Callbacks run in the order given, and those after a failing one aren't called for this
        // message.
        for (host::Callback const& callback : callbacks) {
            // Each its own value and its own whole budget, made straight
            // from the one the message holds: a table is never copied on its
            // way to a handler.
            Outcome const outcome = runner.call_with(
                callback, runner.call_budget, [&]() -> rune::Result<std::vector<rune::Value>, std::string> {
                    auto converted = values::to_rune_at(value, 0);
                    // A value that can't be converted ends the delivery just as a failing handler
                    // does, under the same label.
                    if (!converted)
                        return rune::fail(std::move(converted).error());
                    std::vector<rune::Value> out;
                    out.push_back(std::move(*converted));
                    return out;
                });
            // `label` is a function so that its text is put together only when there is a failure
            // to tell.
            if (!outcome)
                return fmt::format("{}: {}", label(), outcome.error());
        }
        return std::nullopt;
    }

} // namespace

// Makes a table whose values are all text. If a key is given twice, the later entry wins.
Value table(std::initializer_list<std::pair<std::string_view, std::string>> entries)
{
    Value::Table out;
    for (auto const& [key, text] : entries)
        out.insert_or_assign(std::string(key), Value(text));
    return out;
}

Value Runner::board_card_ref(std::string id, std::optional<std::string> const& board) const
{
    Value::Table out;
    out.emplace("id", Value(std::move(id)));
    // Without a board the "path" key is left out altogether, rather than set to an empty text.
    // When present, it's relative to the vault.
    if (board)
        out.emplace("path", Value(values::relative(*board, vault)));
    return out;
}

std::optional<std::string> Runner::render(to_script::Render const& request)
{
    // The key is the whole view unless a wizard step is found below; only then is the last part
    // cut off.
    std::string key = request.view;
    std::optional<std::int64_t> step;
    if (request.view.starts_with(WIZARD)) {
        std::string_view const rest = std::string_view(request.view).substr(WIZARD.size());
        // The search starts after the prefix, so the slash of "wizard/" is never taken for the one
        // before a step: "wizard/3" is looked up whole.
        if (std::size_t const slash = rest.rfind('/'); slash != std::string_view::npos) {
            step = step_of(rest.substr(slash + 1));
            // "wizard/setup/2" looks up "wizard/setup" with step 2, while "wizard/setup/intro" has
            // no step and keeps its whole name as the key.
            if (step)
                key = std::string(WIZARD) + std::string(rest.substr(0, slash));
        }
    }
    std::optional<std::string> path;
    if (request.note)
        path = request.note->first;
    // The answer carries the request's own stamp, view and path unchanged; only the script is
    // given the path relative to the vault.
    auto const answer = [&](Value content) {
        host::send(from_script::View { request.stamp, request.view, path, std::move(content) });
    };
    std::optional<host::Callback> const fn = host::renderer(key);
    // A view no script function draws still gets an answer, a placeholder, and counts as no
    // failure.
    if (!fn) {
        answer(table({ { "kind", "empty" }, { "icon", "plugin" }, { "title", "Nothing here yet" },
            { "body", "Its script hasn't said what this shows." } }));
        return std::nullopt;
    }
    bool const dialog = request.view.starts_with(DIALOG);
    // At most one argument is passed: the step, the note in a `Some`, or `None`; a dialog gets
    // none at all. Outside steps and dialogs, a note that may not be read becomes `None`, so to
    // the callback it looks the same as no note.
    bool const note = !step && !dialog && request.note && may_read_notes();
    auto content = content_of(call_with(*fn, render_budget, [&]() -> Arguments {
        Made made;
        if (step)
            made.add(rune::Value::integer(*step));
        else if (note) {
            auto held = note::make(values::relative(request.note->first, vault), request.note->second);
            // Two things can fail here, making the note and wrapping it in `Some`; both are handed
            // to `made`, so they end as the error content of this view.
            if (held) {
                auto some = rune::Value::some(std::move(*held));
                made.add(some ? rune::Result<rune::Value, std::string>(std::move(*some))
                              : rune::fail(some.error().describe()));
            } else {
                made.add(std::move(held));
            }
        } else if (!dialog) {
            made.add(rune::Value::none());
        }
        return made.done();
    }));
    return shown(answer, std::move(content), request.view);
}

std::optional<std::string> Runner::click(to_script::Click const& request)
{
    // The callback gets the item, then the tail `pointed` picks. The lambda holds `request` by
    // reference, which works because `pointed` runs it before returning.
    return pointed(
        *this, request.view, &host::clicker, [&](Made& made) { made.add(text_value(request.item)); }, request.path);
}

std::optional<std::string> Runner::change(to_script::Change const& request)
{
    // Two leading arguments, the control and then its new value, so the tail comes third where a
    // click has it second.
    return pointed(
        *this, request.view, &host::changer,
        [&](Made& made) {
            made.add(text_value(request.control));
            made.add(request.value);
        },
        request.path);
}

std::optional<std::string> Runner::suggest(to_script::Suggest const& request)
{
    // The view is looked up as it stands, without cutting off a card id or a step as `pointed`
    // does.
    std::optional<host::Callback> const fn = host::suggester(request.view);
    if (!fn)
        return std::nullopt;
    bool const settings = request.view == SETTINGS;
    Outcome const outcome = call_with(*fn, call_budget, [&]() -> Arguments {
        Made made;
        made.add(text_value(request.field)).add(text_value(request.query));
        // The settings view gets two arguments, field and query. Any other view gets a third, the
        // path or `None`, so its function always takes three.
        if (!settings)
            made.add(
                optional_text(request.path ? std::optional(values::relative(*request.path, vault)) : std::nullopt));
        return made.done();
    });
    return labelled(outcome, settings ? std::string("settings") : request.view);
}

std::optional<std::string> Runner::card(to_script::Card const& request)
{
    // The request names only a kind, so the view's name is built here; the answer goes out under
    // it, for example "card/weather".
    std::string const view = fmt::format("card/{}", request.kind);
    auto const answer = [&](Value content) {
        host::send(from_script::View { request.stamp, view, request.path, std::move(content) });
    };
    std::optional<host::Callback> const fn = host::carder(request.kind);
    if (!fn) {
        answer(empty_content());
        return std::nullopt;
    }
    // Not const, as its value or error is moved into `content_of` below.
    Outcome outcome = call_with(*fn, render_budget, [&]() -> Arguments {
        return Made()
            .add(table({ { "place", request.place }, { "path", values::relative(request.path, vault) } }))
            .done();
    });
    // Nothing, or an empty optional, is a card with nothing on it.
    rune::Result<Value, std::string> content
        = outcome && (outcome->is_unit() || outcome->is_none()) ? empty_content() : content_of(std::move(outcome));
    return shown(answer, std::move(content), fmt::format("card {}", request.kind));
}

// Taken by value because the card is changed and then moved into the call, which spares a copy of
// its table.
std::optional<std::string> Runner::board_card(to_script::BoardCard request)
{
    // Null when the card isn't a table. The request is still served: the id stays empty, no path
    // is added, and the card is passed on as it is.
    auto* node = std::get_if<Value::Table>(&request.card.value);
    std::string id;
    if (node) {
        if (auto const found = node->find("id"); found != node->end()) {
            // Only a text id is taken; an id of another type leaves `id` empty, and the view then
            // ends in a slash.
            if (auto const* text = std::get_if<std::string>(&found->second.value))
                id = *text;
        }
    }
    // Built before the card is moved away below, since the answer needs the id after that.
    std::string const view = fmt::format("board/{}/{}", request.kind, id);
    auto const answer = [&](Value content) {
        host::send(from_script::View { request.stamp, view, request.board, std::move(content) });
    };
    std::optional<host::Callback> const fn = host::board_carder(request.kind);
    if (!fn) {
        answer(empty_content());
        return std::nullopt;
    }
    // Replaces a "path" the card already had, so the script always sees the board's own path. This
    // must come before the move, as `node` points into `request.card`.
    if (node)
        node->insert_or_assign("path", Value(values::relative(request.board, vault)));
    return shown(answer, content_of(run(*fn, { std::move(request.card) }, render_budget)),
        fmt::format("board card {}", request.kind));
}

std::optional<std::string> Runner::draw(to_script::Draw request)
{
    std::optional<host::Callback> const fn = host::drawer(request.language);
    // A requester that stopped waiting is never told.
    if (!fn) {
        (void)request.reply.send(
            Failure { fmt::format("its script hasn't said how to draw ```{} blocks", request.language) });
        // The requester has been told through the reply, so a language without a drawer isn't also
        // given as the request's failure.
        return std::nullopt;
    }
    Outcome const outcome = call_with(*fn, render_budget,
        [&]() -> Arguments { return Made().add(text_value(request.source)).add(request.options).done(); });
    std::optional<std::string> failure;
    std::string drawn;
    if (!outcome) {
        // The failed call is handled first, as `outcome` may be looked into only when it holds a
        // value.
        failure = outcome.error();
    } else if (auto text = outcome->string_view()) {
        // Copied out, because the text belongs to the value in `outcome` while the reply needs a
        // string of its own.
        drawn = std::string(**text);
    } else {
        failure = "a block is drawn as SVG text";
    }
    // Each path sends one reply: the drawing, or the reason there is none. In the second case the
    // reason is copied, as it's needed again for the text returned.
    if (!failure) {
        (void)request.reply.send(std::move(drawn));
        return std::nullopt;
    }
    (void)request.reply.send(Failure { *failure });
    return fmt::format("```{}: {}", request.language, *failure);
}

std::optional<std::string> Runner::command(to_script::Command const& request)
{
    // A command with no callback is passed over without a failure.
    std::optional<host::Callback> const fn = host::command(request.id);
    if (!fn)
        return std::nullopt;
    Outcome const outcome
        = call_with(*fn, call_budget, [&]() -> Arguments { return Made().add(handles::command(request.id)).done(); });
    return labelled(outcome, request.id);
}

std::optional<std::string> Runner::preview(to_script::Preview const& request)
{
    std::optional<host::Callback> const fn = host::previewer(request.name);
    // Here a missing callback is a failure, unlike in the other requests, and the text names the
    // call the script should have made.
    if (!fn)
        return fmt::format("preview {}: its script didn't say what it shows (preview::on)", request.name);
    return labelled(call(*fn, {}, call_budget), fmt::format("preview {}", request.name));
}

std::optional<std::string> Runner::menu(to_script::Menu const& request)
{
    // The key joins place and item, so the same item in two places has two callbacks: "panel/left"
    // and "open" look up "panel/left/open".
    std::optional<host::Callback> const fn = host::menu_item(fmt::format("{}/{}", request.place, request.item));
    if (!fn)
        return std::nullopt;
    // Places of the window's own buttons and zones give no context.
    static constexpr std::array<std::string_view, 6> BARE
        = { "header/", "heading/", "button/", "panel/", "titlebar/", "zone/" };
    // Matched by prefix with the slash included, so a place named just "panel" isn't bare and its
    // callback does get the context.
    bool const bare = std::ranges::any_of(BARE, [&](std::string_view p) { return request.place.starts_with(p); });
    if (bare)
        return labelled(call(*fn, {}, call_budget), request.item);
    return labelled(run(*fn, { request.context }, call_budget), fmt::format("menu {}", request.item));
}

std::optional<std::string> Runner::dialog_answer(to_script::DialogAnswer const& request)
{
    // Taken before anything is checked: a wrong kind or button still ends
    // the wait.
    std::optional<handles::Waiting> waiting = host::take_dialog(request.dialog);
    if (!waiting)
        return std::nullopt;
    // A dialog closed without a button has no value here, which doesn't equal 0, so it counts as
    // not confirmed, the same as any later button.
    bool const first = request.button == std::size_t { 0 };
    // Starts as a success, so a waiting entry of a kind not handled below ends with no failure.
    Outcome outcome = rune::Value::unit();
    if (auto const* confirm = std::get_if<handles::Waiting::Confirm>(&waiting->kind)) {
        outcome = call(confirm->callback, { rune::Value::boolean(first) }, call_budget);
    } else if (auto const* prompt = std::get_if<handles::Waiting::Prompt>(&waiting->kind)) {
        // Text typed before another button was pressed is dropped: the callback gets `None` unless
        // the first button was used.
        std::optional<std::string> const text = first ? request.text : std::nullopt;
        outcome = call_with(
            prompt->callback, call_budget, [&]() -> Arguments { return Made().add(optional_text(text)).done(); });
    } else if (auto const* buttons = std::get_if<handles::Waiting::Buttons>(&waiting->kind)) {
        // Checked before the label is indexed: with three labels 0 to 2 are taken, and 3 or no
        // button at all calls nothing.
        if (!request.button || *request.button >= buttons->labels.size())
            return std::nullopt;
        // This kind holds a key rather than a callback, so the function is looked up now and may
        // no longer be there.
        std::optional<host::Callback> const fn = host::dialog_button(buttons->key);
        if (!fn)
            return std::nullopt;
        // The script is told the button's label, not its number.
        outcome = run(*fn, { Value(buttons->labels[*request.button]) }, call_budget);
    }
    return labelled(outcome, "dialog");
}

std::optional<std::string> Runner::wizard_answer(to_script::WizardAnswer const& request)
{
    std::optional<handles::Waiting> const waiting = host::take_dialog(request.wizard);
    // Points into `waiting`, which therefore has to stay alive until the callback has run.
    auto const* wizard = waiting ? std::get_if<handles::Waiting::Wizard>(&waiting->kind) : nullptr;
    if (!wizard)
        return std::nullopt;
    // Finishing and closing are two separate callbacks under the wizard's key, for example
    // "wizard/setup/done" and "wizard/setup/close".
    std::optional<host::Callback> const fn
        = host::dialog_button(fmt::format("wizard/{}/{}", wizard->key, request.done ? "done" : "close"));
    if (!fn)
        return std::nullopt;
    std::vector<rune::Value> arguments;
    // Only the close callback is told the step; the done callback takes no arguments.
    if (!request.done)
        arguments.push_back(rune::Value::integer(request.step));
    return labelled(call(*fn, std::move(arguments), call_budget), "wizard");
}

std::optional<std::string> Runner::template_call(to_script::Template const& request)
{
    // No text in the answer means the function gave none, whether it's missing or failed.
    auto const answer = [&](std::optional<std::string> text) {
        host::send(from_script::TemplateText { std::move(text), request.id });
    };
    std::optional<host::Callback> const fn = host::templater(request.function);
    if (!fn) {
        answer(std::nullopt);
        return std::nullopt;
    }
    Outcome outcome = run(*fn, { request.argument }, call_budget);
    // Only a starting value: both branches below replace it, or return before it's read.
    rune::Result<Value, std::string> value = rune::fail(std::string());
    if (outcome) {
        rune::Value returned = std::move(*outcome);
        // One `Ok` is taken off first, so a function may return its text bare or in a `Result`,
        // and `Ok(())` also counts as nothing now.
        if (returned.tag() == rune::Tag::Ok)
            returned = *returned.inner();
        // Nothing now: the script answers later, by the run's id.
        if (returned.is_unit())
            return std::nullopt;
        value = values::from_rune_at(returned, 0);
    } else {
        value = rune::fail(std::move(outcome).error());
    }
    // Reached by a failed call and by a result that can't be converted; either way the run gets
    // its answer before the failure is told.
    if (!value) {
        answer(std::nullopt);
        return fmt::format("templates::add(\"{}\"): {}", request.function, value.error());
    }
    answer(host::template_text(*value));
    return std::nullopt;
}

std::optional<std::string> Runner::link_title(to_script::LinkTitle const& request)
{
    // Looked up without a key: one callback serves all links, and gets the id and the address to
    // tell them apart.
    std::optional<host::Callback> const fn = host::titler();
    if (!fn)
        return std::nullopt;
    Outcome const outcome = call_with(*fn, call_budget, [&]() -> Arguments {
        return Made()
            .add(rune::Value::integer(static_cast<std::int64_t>(request.id)))
            .add(text_value(request.url))
            .done();
    });
    return labelled(outcome, "links::on_title");
}

std::optional<std::string> Runner::socket(to_script::Socket const& request)
{
    std::optional<host::Callback> const fn = host::socket_handler(request.socket);
    if (!fn)
        return std::nullopt;
    // The outcome is kept rather than returned at once, so that a closed socket is forgotten even
    // when its handler failed.
    Outcome const outcome = call_with(*fn, call_budget,
        [&]() -> Arguments { return Made().add(handles::happening(request.socket, request.happening)).done(); });
    // A closed socket is forgotten whatever its handler made of it.
    if (std::holds_alternative<ipc::happened::Closed>(request.happening))
        host::forget_socket(request.socket);
    return labelled(outcome, "ipc::connect");
}

std::optional<std::string> Runner::finished(to_script::Finished const& request)
{
    std::optional<host::Callback> const fn = host::finished(request.request);
    if (!fn)
        return std::nullopt;
    // The script gets a single `Result`: the failure's text as `Err`, or the value as `Ok`. The
    // inner value and the wrapping can each fail, and then the callback isn't run.
    Outcome const outcome = call_with(*fn, call_budget, [&]() -> Arguments {
        rune::Result<rune::Value, std::string> inner = std::holds_alternative<Failure>(request.outcome)
            ? text_value(std::get<Failure>(request.outcome).text)
            : values::to_rune_at(std::get<Value>(request.outcome), 0);
        if (!inner)
            return rune::fail(std::move(inner).error());
        auto wrapped = std::holds_alternative<Failure>(request.outcome) ? rune::Value::err(std::move(*inner))
                                                                        : rune::Value::ok(std::move(*inner));
        if (!wrapped)
            return rune::fail(wrapped.error().describe());
        return Made().add(std::move(*wrapped)).done();
    });
    if (outcome)
        return std::nullopt;
    // Given without a label, unlike the other requests' failures.
    return outcome.error();
}

std::optional<std::string> Runner::channel(to_script::Channel const& request)
{
    // Done first, so it happens for each channel message, even one without listeners or with a
    // failing one.
    host::channel_taken();
    return each(
        *this, host::listeners(request.name), request.value, [&] { return fmt::format("channel {}", request.name); });
}

std::optional<std::string> Runner::heard(to_script::Heard const& request)
{
    // The sender's name is part of the lookup, so two plugins may use the same name without their
    // hearers mixing.
    return each(*this, host::hearers(request.plugin, request.name), request.value,
        [&] { return fmt::format("{}'s {}", request.plugin, request.name); });
}

std::optional<std::string> Runner::serve(ToScript message)
{
    using namespace to_script;
    // Visited as a mutable reference so that `board_card` and `draw` can move their message out;
    // it's used up afterwards.
    return std::visit(
        [&](auto& m) -> std::optional<std::string> {
            using T = std::decay_t<decltype(m)>;
            // Chosen by type at compile time. A type without a branch falls to the last `else` and
            // is ignored without a failure, so a new request needs its own branch here; the
            // compiler won't ask for it.
            if constexpr (std::is_same_v<T, Render>)
                return render(m);
            else if constexpr (std::is_same_v<T, Click>)
                return click(m);
            else if constexpr (std::is_same_v<T, Change>)
                return change(m);
            else if constexpr (std::is_same_v<T, Suggest>)
                return suggest(m);
            else if constexpr (std::is_same_v<T, Card>)
                return card(m);
            else if constexpr (std::is_same_v<T, BoardCard>)
                return board_card(std::move(m));
            else if constexpr (std::is_same_v<T, Draw>)
                return draw(std::move(m));
            else if constexpr (std::is_same_v<T, Command>)
                return command(m);
            else if constexpr (std::is_same_v<T, Preview>)
                return preview(m);
            else if constexpr (std::is_same_v<T, Menu>)
                return menu(m);
            else if constexpr (std::is_same_v<T, DialogAnswer>)
                return dialog_answer(m);
            else if constexpr (std::is_same_v<T, WizardAnswer>)
                return wizard_answer(m);
            else if constexpr (std::is_same_v<T, Template>)
                return template_call(m);
            else if constexpr (std::is_same_v<T, LinkTitle>)
                return link_title(m);
            else if constexpr (std::is_same_v<T, to_script::Socket>)
                return socket(m);
            else if constexpr (std::is_same_v<T, Finished>)
                return finished(m);
            else if constexpr (std::is_same_v<T, Channel>)
                return channel(m);
            else if constexpr (std::is_same_v<T, Heard>)
                return heard(m);
            else
                return std::nullopt;
        },
        message);
}

} // namespace wendle_script::worker
