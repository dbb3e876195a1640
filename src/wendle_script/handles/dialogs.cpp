/*
 * Puts up a script's confirmations, prompts, dialogs and wizards. A call first reads its options
 * into a `DialogSpec`, then `ask` puts what awaits the answer among those waiting and gives an id,
 * and last `ShowDialog` goes to the application with that id. Dialogs and wizards opened with a
 * key also keep a builder in the Host's `renderers` and return a handle. Builders and handlers go
 * by a text made from the key while closing goes by the id, so a handle carries both.
 */
#include "wendle_script/handles/dialogs.hpp"

#include "wendle_script/from_script.hpp"
#include "wendle_script/handles.hpp"
#include "wendle_script/handles/calls.hpp"
#include "wendle_script/handles/options.hpp"
#include "wendle_script/handles/surfaces.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace wendle_script::handles {

namespace {

    using rune::Arg;
    using wendle_plugin::store::Value;

    constexpr std::string_view DIALOG_NOUN = "a dialog";
    // Applies to `open` alone: confirmations and prompts have exactly two buttons by the way they
    // are built.
    constexpr std::size_t MOST_DIALOG_BUTTONS = 4;

    // The one name for a dialog's content: the spec's view, the builder, the click and change
    // handlers and the refresh message all use it, and would miss each other if one differed. Key
    // `about` gives `dialog/about`, distinct from a wizard's `wizard/about` in the same Host
    // lists.
    std::string dialog_content_key(Dialog const& dialog)
    {
        return "dialog/" + dialog.key;
    }

    std::string wizard_view_key(Wizard const& wizard)
    {
        return "wizard/" + wizard.key;
    }

    /// The title, the message and the icon, read in that order into `spec`.
    rune::Result<bool, std::string> dialog_heading(Options const& read, DialogSpec& spec)
    {
        // The true returned at the end means no more than success. On an error `spec` is left
        // partly filled, and the callers drop it.
        auto title = read.title(DIALOG_NOUN);
        if (!title)
            return rune::fail(std::move(title).error());
        spec.title = std::move(*title);
        auto message = read.text("message");
        if (!message)
            return rune::fail(std::move(message).error());
        // A missing message becomes an empty text, while a missing icon stays missing.
        spec.message = message->value_or(std::string());
        auto icon = read.text("icon");
        if (!icon)
            return rune::fail(std::move(icon).error());
        spec.icon = std::move(*icon);
        return true;
    }

    /// The options of a confirmation or a prompt, read under `known`, with
    /// its title, message and icon, then its confirming label ("OK" unless
    /// given) and its cancelling one ("Cancel" unless given).
    rune::Result<std::pair<Options, DialogSpec>, std::string> two_button_dialog(
        rune::Value const& options, std::initializer_list<std::string_view> known)
    {
        auto read = Options::read(DIALOG_NOUN, options, known);
        if (!read)
            return rune::fail(std::move(read).error());
        DialogSpec spec;
        if (auto head = dialog_heading(*read, spec); !head)
            return rune::fail(std::move(head).error());
        auto confirm = read->text("confirm");
        if (!confirm)
            return rune::fail(std::move(confirm).error());
        auto cancel = read->text("cancel");
        if (!cancel)
            return rune::fail(std::move(cancel).error());
        // The order matters: a confirmation's callback hears true for the first button, so the
        // confirming label has to lead. With "Delete" for `confirm` and no `cancel`, the buttons
        // are "Delete" and "Cancel".
        spec.buttons = { confirm->value_or("OK"), cancel->value_or("Cancel") };
        // The options go back along with the spec, so the caller can read its remaining ones, such
        // as `danger` or `value`, from the same reading.
        return std::pair { std::move(*read), std::move(spec) };
    }

    /// `danger`, then `lines`, then `note`, into `spec`.
    rune::Result<bool, std::string> dialog_details(Options const& read, DialogSpec& spec)
    {
        // Shared by `confirm` and `open`; a prompt has none of these three among its options.
        auto danger = read.flag("danger");
        if (!danger)
            return rune::fail(std::move(danger).error());
        spec.danger = *danger;
        auto lines = read.texts("lines");
        if (!lines)
            return rune::fail(std::move(lines).error());
        spec.lines = std::move(*lines);
        auto note = read.text("note");
        if (!note)
            return rune::fail(std::move(note).error());
        spec.note = std::move(*note);
        return true;
    }

    /// Puts the dialog among those waiting, then tells the application;
    /// the id it waits under.
    rune::Result<std::uint64_t, std::string> put_up_dialog(Waiting waiting, DialogSpec spec)
    {
        // Asking comes first because the message carries the id, and because a refusal has to end
        // the call before the application hears of a dialog.
        auto id = ask(std::move(waiting));
        if (!id)
            return rune::fail(std::move(id).error());
        host::send(from_script::ShowDialog { std::move(spec), *id });
        return *id;
    }

    /// Puts up a dialog or wizard that shows a view of the script's, built
    /// by `render` under `view`. The waiting limit is tested before the
    /// builder is kept: a refused call must not replace what a dialog on
    /// screen with the same key shows.
    rune::Result<std::uint64_t, std::string> put_up_built_view(
        Waiting waiting, DialogSpec spec, std::string const& view, rune::Value render)
    {
        auto id = ask(std::move(waiting));
        if (!id)
            return rune::fail(std::move(id).error());
        // Kept before the message goes, so the content request after it
        // finds the builder.
        host::put(&host::Host::renderers, view, std::move(render));
        // The waiting entry is in place by now too, so an answer that comes at once finds it.
        host::send(from_script::ShowDialog { std::move(spec), *id });
        return *id;
    }

    // The options are all read before anything is put up, so a wrong `note`, the last one read,
    // still leaves the Host as it was. The id is dropped, so the script gets no handle to close
    // the dialog with.
    rune::Result<void, std::string> confirm_dialog(rune::Value const& options, rune::Value answer)
    {
        auto asked = two_button_dialog(
            options, { "title", "message", "icon", "confirm", "cancel", "danger", "lines", "note" });
        if (!asked)
            return rune::fail(std::move(asked).error());
        // References into `asked`, not copies: moving `spec` below empties the one held there,
        // which isn't read again.
        auto& [read, spec] = *asked;
        if (auto more = dialog_details(read, spec); !more)
            return rune::fail(std::move(more).error());
        if (auto id = put_up_dialog({ Waiting::Confirm { std::move(answer) } }, std::move(spec)); !id)
            return rune::fail(std::move(id).error());
        return {};
    }

    rune::Result<void, std::string> prompt_dialog(rune::Value const& options, rune::Value answer)
    {
        auto asked
            = two_button_dialog(options, { "title", "message", "icon", "value", "placeholder", "confirm", "cancel" });
        if (!asked)
            return rune::fail(std::move(asked).error());
        auto& [read, spec] = *asked;
        // Filled apart and put into the spec once both texts are read. In these functions a set
        // `spec.prompt` is what tells a prompt from a confirmation. A missing `value` or
        // `placeholder` becomes an empty text.
        DialogSpec::Prompt field;
        for (auto [key, text] :
            { std::pair { "value", &field.value }, std::pair { "placeholder", &field.placeholder } }) {
            auto read_text = read.text(key);
            if (!read_text)
                return rune::fail(std::move(read_text).error());
            *text = read_text->value_or(std::string());
        }
        spec.prompt = std::move(field);
        if (auto id = put_up_dialog({ Waiting::Prompt { std::move(answer) } }, std::move(spec)); !id)
            return rune::fail(std::move(id).error());
        return {};
    }

    /// `buttons` of `open`: texts only, then at most four; none or an empty
    /// list is the one "OK".
    rune::Result<std::vector<std::string>, std::string> dialog_buttons_of(Options const& read)
    {
        // Five texts are refused for their number, but five entries with a non-text among them
        // fail here first.
        auto labels = read.texts("buttons");
        if (!labels)
            return rune::fail(std::move(labels).error());
        if (labels->size() > MOST_DIALOG_BUTTONS)
            return rune::fail(fmt::format("a dialog has at most {} buttons", MOST_DIALOG_BUTTONS));
        // Filled in before the labels are copied, so the spec and the waiting entry both hold the
        // "OK".
        if (labels->empty())
            labels->push_back("OK");
        return std::move(*labels);
    }

    // Opening again with the same key asks for an id again but shares the rest: the new builder
    // replaces the old one, and handlers set through either handle land under the same name.
    rune::Result<rune::Value, std::string> open_dialog(
        rune::NativeCall& cx, std::string_view key, rune::Value const& options, rune::Value render)
    {
        if (std::optional<std::string> refused = checked(key))
            return rune::fail(std::move(*refused));
        auto read
            = Options::read(DIALOG_NOUN, options, { "title", "message", "icon", "buttons", "danger", "lines", "note" });
        if (!read)
            return rune::fail(std::move(read).error());
        DialogSpec spec;
        auto buttons = dialog_buttons_of(*read);
        if (!buttons)
            return rune::fail(std::move(buttons).error());
        spec.buttons = std::move(*buttons);
        if (auto head = dialog_heading(*read, spec); !head)
            return rune::fail(std::move(head).error());
        if (auto more = dialog_details(*read, spec); !more)
            return rune::fail(std::move(more).error());
        // The id isn't known until the dialog waits, so it starts as 0 and is filled in before the
        // handle is made. The content key needs just `key`.
        Dialog made { std::string(key), 0 };
        // A string of its own, because `spec` is moved away in the same call that takes `view` by
        // reference.
        std::string const view = dialog_content_key(made);
        spec.view = view;
        // The labels are copied, since the spec still needs them on its way to the application.
        // `made.key` is the bare key `on_button` keeps its handler under, and the two have to stay
        // the same text.
        Waiting waiting { Waiting::Buttons { made.key, spec.buttons } };
        auto id = put_up_built_view(std::move(waiting), std::move(spec), view, std::move(render));
        if (!id)
            return rune::fail(std::move(id).error());
        made.id = *id;
        return handle(cx, std::move(made));
    }

    // One text for every way the count can be wrong. It names the limit itself, so it changes
    // together with `MOST_WIZARD_PAGES`.
    constexpr std::string_view NO_WIZARD_PAGES = "a wizard needs its pages: how many, from 1 to 12";
    constexpr std::int64_t MOST_WIZARD_PAGES = 12;

    rune::Result<rune::Value, std::string> open_wizard(
        rune::NativeCall& cx, std::string_view key, rune::Value const& options, rune::Value render)
    {
        if (std::optional<std::string> refused = checked(key))
            return rune::fail(std::move(*refused));
        auto read = Options::read("a wizard", options, { "pages", "done", "skip", "icon" });
        if (!read)
            return rune::fail(std::move(read).error());
        // An integer only: 2.0 is a number of pages nobody counts.
        Value const* pages = read->get("pages");
        auto const* count = pages ? std::get_if<std::int64_t>(&pages->value) : nullptr;
        // A missing `pages` gives a null `count`, just like one that isn't an integer, so the null
        // test has to come before the two comparisons. 1 and 12 pass, 0 and 13 don't.
        if (!count || *count < 1 || *count > MOST_WIZARD_PAGES)
            return rune::fail(std::string(NO_WIZARD_PAGES));
        DialogSpec spec;
        WizardSpec wizard;
        wizard.skip = "Skip";
        // Left out or true gives "Skip", false leaves no label at all, a text replaces it, and
        // anything else, such as 3, is refused.
        if (Value const* skip = read->get("skip")) {
            if (auto const* flag = std::get_if<bool>(&skip->value))
                wizard.skip = *flag ? std::optional<std::string>("Skip") : std::nullopt;
            else if (auto const text = skip->as_str())
                wizard.skip = std::string(*text);
            else
                return rune::fail(std::string("its skip is text"));
        }
        auto icon = read->text("icon");
        if (!icon)
            return rune::fail(std::move(icon).error());
        spec.icon = std::move(*icon);
        Wizard made { std::string(key), 0 };
        std::string const view = wizard_view_key(made);
        auto done = read->text("done");
        if (!done)
            return rune::fail(std::move(done).error());
        // Read as text alone, without the true and false `skip` takes, so a wizard that opens has
        // a label here.
        wizard.done = done->value_or("Done");
        spec.view = view;
        spec.wizard = std::move(wizard);
        // The range test above leaves 1 to 12, so the narrower unsigned type loses nothing.
        spec.pages = static_cast<std::uint32_t>(*count);
        // The waiting entry holds the bare key; the names `on_done` and `on_close` keep their
        // handlers under are longer and derived from it.
        auto id = put_up_built_view({ Waiting::Wizard { made.key } }, std::move(spec), view, std::move(render));
        if (!id)
            return rune::fail(std::move(id).error());
        made.id = *id;
        return handle(cx, std::move(made));
    }

    /// Takes the dialog or wizard with `id` out of those waiting, so an
    /// answer crossing the close finds nothing, then tells the application.
    void close_waiting_dialog(std::uint64_t id)
    {
        // An id no longer waiting matches nothing, and the message goes out all the same. The
        // builder and the handlers stay in the Host under their names, ready for a later opening
        // with the same key.
        host::with(
            [&](host::Host& h) { std::erase_if(h.waiting, [&](auto const& entry) { return entry.first == id; }); });
        host::send(from_script::CloseDialog { id });
    }

    constexpr char const* CLOSE_DIALOG_DOCS = " Puts it away, unanswered.";

} // namespace

// The names passed to `make_desc` and the path the lambda writes are separate literals for one
// type, so a rename has to touch both, and the path in `dialogs_module` if the module's name
// changes.
rune::TypeDesc const& Dialog::type()
{
    static rune::TypeDesc const desc
        = make_desc("dialogs", "Dialog", [](rune::TextSink& sink) { return sink.write("::wendle::dialogs::Dialog"); });
    return desc;
}

rune::TypeDesc const& Wizard::type()
{
    static rune::TypeDesc const desc
        = make_desc("wizards", "Wizard", [](rune::TextSink& sink) { return sink.write("::wendle::wizards::Wizard"); });
    return desc;
}

rune::Result<rune::Module, rune::ContextError> dialogs_module()
{
    rune::Module module({ "wendle", "dialogs" });
    WENDLE_REGISTER(module.declare_type(Dialog::type()));
    // Takes no key and leaves the call's context unnamed, as there is no handle to make: the
    // answer reaches the script through the callback alone.
    WENDLE_REGISTER(function(module, "confirm", std::array { Arg::Any, Arg::Function },
        [](rune::NativeCall&, rune::Value options, rune::Value answer) {
            return confirm_dialog(options, std::move(answer));
        }));
    WENDLE_REGISTER(function(module, "prompt", std::array { Arg::Any, Arg::Function },
        [](rune::NativeCall&, rune::Value options, rune::Value answer) {
            return prompt_dialog(options, std::move(answer));
        }));
    WENDLE_REGISTER(function(module, "open", std::array { Arg::Text, Arg::Any, Arg::Function },
        [](rune::NativeCall& cx, std::string_view key, rune::Value options, rune::Value render) {
            return open_dialog(cx, key, options, std::move(render));
        }));
    // Kept under the bare key and not the content key, to match what `open_dialog` put into
    // `Waiting::Buttons`. The handle comes from `open`, so this handler is put in place after the
    // dialog was sent.
    WENDLE_REGISTER(keeping<Dialog>(module, "on_button", &host::Host::dialog_buttons,
        [](Dialog const& dialog) { return dialog.key; },
        { " `handler(button)` when a button's picked, by its label: the last one for Esc or a click outside. Any "
          "button puts it away." }));
    WENDLE_REGISTER(keeping<Dialog>(module, "on_click", &host::Host::clickers, &dialog_content_key,
        { " `handler(target)` when something in it with a `target` is clicked." }));
    WENDLE_REGISTER(keeping<Dialog>(module, "on_change", &host::Host::changers, &dialog_content_key,
        { " `handler(target, value)` when a switch, box, field or choice in it with a `target` changes; it's built "
          "again after." }));
    // Goes by the content key, so it isn't tied to one opening: a handle from an earlier dialog
    // with this key refreshes the same view.
    WENDLE_REGISTER(acting<Dialog>(module, "refresh",
        [](Dialog dialog) { host::send(from_script::Refresh { dialog_content_key(dialog) }); },
        { " Builds it again: after what it shows changed." }));
    // Goes by the id instead, so it closes the opening the handle was made for and not another
    // with the same key.
    WENDLE_REGISTER(
        acting<Dialog>(module, "close", [](Dialog dialog) { close_waiting_dialog(dialog.id); }, { CLOSE_DIALOG_DOCS }));
    return module;
}

rune::Result<rune::Module, rune::ContextError> wizards_module()
{
    rune::Module module({ "wendle", "wizards" });
    WENDLE_REGISTER(module.declare_type(Wizard::type()));
    WENDLE_REGISTER(function(module, "open", std::array { Arg::Text, Arg::Any, Arg::Function },
        [](rune::NativeCall& cx, std::string_view key, rune::Value options, rune::Value render) {
            return open_wizard(cx, key, options, std::move(render));
        }));
    // Shares the `dialog_buttons` list with dialogs: for the key `setup` the entry is
    // `wizard/setup/done` here and plain `setup` for a dialog, so neither replaces the other.
    WENDLE_REGISTER(keeping<Wizard>(module, "on_done", &host::Host::dialog_buttons,
        [](Wizard const& wizard) { return wizard_view_key(wizard) + "/done"; },
        { " `handler()` when it's gone through to its end and its last way on taken." }));
    // An entry of its own beside the one for `/done`, so a script may set either handler alone or
    // both.
    WENDLE_REGISTER(keeping<Wizard>(module, "on_close", &host::Host::dialog_buttons,
        [](Wizard const& wizard) { return wizard_view_key(wizard) + "/close"; },
        { " `handler(page)` when it's put away before its end (its skip, its \u00d7,",
            " or Esc), on `page`, from 0." }));
    // One handler serves the whole wizard, as the view key holds no page number; targets on
    // different pages need different names if the handler is to tell them apart.
    WENDLE_REGISTER(keeping<Wizard>(module, "on_click", &host::Host::clickers, &wizard_view_key,
        { " `handler(target)` when something on a page with a `target` is clicked." }));
    WENDLE_REGISTER(keeping<Wizard>(module, "on_change", &host::Host::changers, &wizard_view_key,
        { " `handler(target, value)` when a switch, box, field or choice on a",
            " page with a `target` changes; the page is built again after." }));
    WENDLE_REGISTER(acting<Wizard>(module, "refresh",
        [](Wizard wizard) { host::send(from_script::Refresh { wizard_view_key(wizard) }); },
        { " Builds its pages again: after what they show changed." }));
    // No handler is called from here: the waiting entry, which holds the wizard's key, is erased
    // and the application is told.
    WENDLE_REGISTER(
        acting<Wizard>(module, "close", [](Wizard wizard) { close_waiting_dialog(wizard.id); }, { CLOSE_DIALOG_DOCS }));
    return module;
}

} // namespace wendle_script::handles
