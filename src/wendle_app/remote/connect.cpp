// The connect dialog's state, requests and drawing.

#include "wendle_app/remote/connect.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_core/words.hpp"
#include "wendle_fs/wvault/crypto.hpp"
#include "wendle_ui/dialog.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/block.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_app::remote {

namespace proto = wendle_remote::proto;
using wendle_remote::client::Client;

// The setup code's label sits after the switch, so a value outside the enumerators still gets a
// label.
std::string_view label_of(Way way)
{
    switch (way) {
    case Way::Password:
        return "Password";
    case Way::Token:
        return "Token";
    case Way::SetupCode:
        break;
    }
    return "Setup code";
}

// Without a description of the server this is false, so until one arrives Connect::ways gives the
// setup code alone.
bool offers(std::optional<proto::Info> const& info, proto::Auth way)
{
    if (!info)
        return false;
    // Held in one local so that the iterator found and the end it is compared with belong to the
    // same vector.
    std::vector<proto::Auth> const ways = info->ways();
    return std::ranges::find(ways, way) != ways.end();
}

void wipe(std::string& secret)
{
    // The overwrite has to come before clear(), which sets the length to zero but need not touch
    // the bytes in the buffer.
    wendle_fs::wvault::wipe(secret);
    secret.clear();
}

// A copy of a Connect owns its own password and token, so each copy wipes its own when it goes and
// leaves the others' as they were.
Connect::~Connect()
{
    forget_secrets();
}

// The name, the address typed and the invite stay, so the form can be shown again with only its
// secrets gone.
void Connect::forget_secrets()
{
    wipe(password);
    wipe(token);
}

// The order of the pushes is the order of the segments in who_body, which turns a picked index
// back into a Way through this same list. It is never empty, as the setup code is added without a
// condition.
std::vector<Way> Connect::ways() const
{
    std::vector<Way> out;
    if (offers(info, proto::Auth::Password))
        out.push_back(Way::Password);
    if (offers(info, proto::Auth::Token))
        out.push_back(Way::Token);
    out.push_back(Way::SetupCode);
    return out;
}

// The name is checked first, even when empty, and a problem with it hides any with the password.
// Without the server's description there are no rules to check against, so nothing is reported.
std::optional<std::string> Connect::problem_with(
    std::string_view user, std::string_view pass, bool check_password) const
{
    if (!info)
        return std::nullopt;
    if (auto problem = proto::Field::check(info->fields.user, user, "Name"))
        return problem;
    if (check_password && !pass.empty())
        return proto::Field::check(info->fields.password, pass, "Password");
    return std::nullopt;
}

// Blocks on the server, and on whatever signed_in() has to ask. The address handed back is the
// client's own, not the text typed. After a failure signed_in() isn't asked, and the flag keeps
// its default, false.
Done find(Client& client)
{
    auto info = client.info();
    if (!info) {
        std::string text = info.error().message();
        // An address typed without its scheme is tried as https://; a server
        // that speaks plain http answers that with a reset, in the transfer
        // library's words, which don't say what to type instead.
        std::string_view const address = client.address();
        if (info.error().kind == wendle_remote::client::Error::Kind::Unreachable && address.starts_with("https://"))
            text
                += fmt::format(". A server without TLS is reached with http:// in front: http://{}", address.substr(8));
        return done::Found { std::move(text) };
    }
    return done::Found { std::pair { client.address(), std::move(*info) }, client.signed_in() };
}

// A failure and an empty list are different alternatives of the outcome: the first carries a
// message, the second is drawn by pick_body as a note that nothing is shared yet.
Done list(Client& client)
{
    auto vaults = client.vaults();
    if (!vaults)
        return done::Listed { vaults.error().message() };
    return done::Listed { std::move(*vaults) };
}

// Signing in and fetching the vaults are one request to the dialog, so success goes straight on to
// list(). The message in a failed answer can therefore come from either step.
Done sign_in(Client& client, Way way, std::string const& name, std::string const& password, std::string const& token,
    proto::Device const& device)
{
    // Starts as a success, which lets the token branch write to it only on failure.
    wendle_remote::client::Result<void> signed_in;
    switch (way) {
    case Way::Password:
        signed_in = client.sign_in(name, password, device);
        break;
    case Way::Token:
        // The user that comes back isn't needed here; just the error is carried over, since the
        // result types differ.
        if (auto user = client.use_token(token); !user)
            signed_in = tl::unexpected(user.error());
        break;
    case Way::SetupCode:
        // The form keeps the setup code in the same string as a pasted token, so `token` is the
        // code here.
        signed_in = client.set_up(token, name, password, device);
        break;
    }
    if (!signed_in)
        return done::Listed { signed_in.error().message() };
    return list(client);
}

Done join(Client& client, std::string const& code, std::string const& name, std::string const& password,
    proto::Device const& device)
{
    // An empty password is sent as none, not as an empty one: the form draws no password field
    // when the server doesn't offer that way, and the user may leave it blank. The view borrows
    // `password`, so it must not outlive this call.
    std::optional<std::string_view> const pass
        = password.empty() ? std::nullopt : std::optional<std::string_view>(password);
    auto vault = client.redeem(code, name, pass, device);
    if (!vault)
        return done::Joined { vault.error().message() };
    return done::Joined { std::move(*vault) };
}

// Parts that are missing leave no separator behind. Of the sample's vaults, Handbook gives "Only
// to read  ·  86 pages  ·  How we work" and People, with neither pages nor about, just "To read
// and comment".
std::string vault_detail(proto::VaultInfo const& vault)
{
    std::string out;
    switch (vault.role) {
    case proto::Role::Reader:
        out = "Only to read";
        break;
    case proto::Role::Commenter:
        out = "To read and comment";
        break;
    case proto::Role::Editor:
        out = "Editor";
        break;
    case proto::Role::Admin:
        out = "Admin";
        break;
    }
    // This tests whether a count was given, not its value, so an empty vault reads "0 pages".
    if (vault.pages)
        out += fmt::format(
            "  \u00b7  {} {}", wendle_core::words::grouped(*vault.pages), *vault.pages == 1 ? "page" : "pages");
    if (vault.about && !vault.about->empty())
        out += fmt::format("  \u00b7  {}", *vault.about);
    return out;
}

// Swings smoothly between 0 and 1 and says nothing of real progress: 0 at t = 0, 1 at about t =
// 1.96, and back to 0 at about 3.93. It depends on the time alone, so no state is kept between
// frames.
float busy_fill(double t)
{
    return static_cast<float>(0.5 - 0.5 * std::cos(1.6 * t));
}

namespace {

    using wendle_ui::dialog::ButtonKind;
    namespace widgets = wendle_ui::widgets;

    constexpr std::string_view SETUP_ELSEWHERE
        = "Setting this server up for the first time? Its setup code goes under Setup code.";

    // The hint a server's rule gives a field: its placeholder, else its label.
    std::string hint_of(std::optional<proto::Field> const& rule, std::string_view fallback)
    {
        // Presence is what counts: a placeholder that is set but empty is still used, ahead of the
        // label.
        if (rule && rule->placeholder)
            return *rule->placeholder;
        if (rule && rule->label)
            return *rule->label;
        return std::string(fallback);
    }

    // Focuses `field` the first time the form `form` shows.
    void focus_once(gui::Context& ctx, gui::Id form, gui::Id field)
    {
        // The flag lives in the context's memory under the form's id, not in Connect, and is held
        // by reference so that setting it lasts beyond this frame. A form with another id has its
        // own flag and takes the focus once too.
        bool& shown = gui::memory_of(ctx).get_temp_or_insert<bool>(gui::id::child(form, "shown"), false);
        if (shown)
            return;
        shown = true;
        gui::request_focus(ctx, field);
    }

    // Made anew by each call of show, so `fields` starts empty every frame. It is filled while the
    // body draws, and show reads it afterwards to tell whether the keyboard is in the form.
    struct Drawn {
        widgets::Kit kit;
        gui::Id id;
        /// The fields drawn this frame, in order.
        mutable std::vector<gui::Id> fields {};

        // Edits `text` in place, so what is typed lands directly in the Connect. Callers pass
        // `focus_form` for the form's first field only; two fields given the same form would leave
        // the focus with the first.
        void field(gui::ui::Ui& ui, std::string_view key, std::string& text, std::string hint, bool secret,
            std::optional<gui::Id> focus_form = std::nullopt) const
        {
            gui::Id const field_id = gui::id::child(id, key);
            fields.push_back(field_id);
            if (focus_form)
                focus_once(ui.ctx(), *focus_form, field_id);
            widgets::Field shown(kit, field_id, text);
            shown.hint = hint;
            shown.secret = secret;
            shown.eye = secret;
            shown.show(ui);
        }
    };

    void busy_body(gui::ui::Ui& ui, widgets::Kit const& kit)
    {
        ui.add_space(6.0f);
        kit.progress(ui, busy_fill(ui.ctx().input().time), kit.theme.accent);
        ui.add_space(6.0f);
        // The bar moves only when a frame is drawn, so without this it would stand still until
        // some other input came.
        ui.ctx().request_repaint();
    }

    // An invite settles how the user gets in, so that branch comes first, draws no switch between
    // ways and leaves c.way unread. Without the server's description the rules are empty and the
    // hints fall back to the texts given here.
    void who_body(gui::ui::Ui& ui, Connect& c, Drawn const& d)
    {
        proto::Fields const rules = c.info ? c.info->fields : proto::Fields {};
        if (c.invite) {
            d.field(ui, "name", c.name, hint_of(rules.user, "Your name, as others will see it"), false,
                gui::id::child(d.id, "invite"));
            if (offers(c.info, proto::Auth::Password)) {
                ui.add_space(8.0f);
                d.field(ui, "password", c.password, hint_of(rules.password, "A password, to sign in with later"), true);
            }
            return;
        }
        std::vector<Way> const ways = c.ways();
        if (ways.size() > 1) {
            std::vector<std::string_view> labels;
            size_t current = 0;
            for (size_t i = 0; i < ways.size(); ++i) {
                labels.push_back(label_of(ways[i]));
                if (ways[i] == c.way)
                    current = i;
            }
            gui::Rect const rect = ui.allocate_space({ ui.available_width(), 30.0f });
            // The index picked counts the ways on offer, not the enumerators: where the server
            // offers Token but not Password, index 1 is the setup code.
            if (auto picked = d.kit.segmented(ui, rect, gui::id::child(d.id, "way"), labels, current)) {
                c.way = ways[*picked];
                // What was wrong with the last way's form says nothing of this one.
                c.problem.reset();
            }
            ui.add_space(10.0f);
        }
        // Worked out after the switch, so a way just picked has its form drawn in the same frame,
        // and its different id gives that form its own first focus.
        gui::Id const form = gui::id::child(d.id, static_cast<uint64_t>(c.way));
        switch (c.way) {
        case Way::Password:
            d.field(ui, "name", c.name, hint_of(rules.user, "Name"), false, form);
            ui.add_space(8.0f);
            d.field(ui, "password", c.password, hint_of(rules.password, "Password"), true);
            // A server that is new to this computer may be new altogether:
            // where its setup code goes is said where the dialog opens.
            ui.add_space(8.0f);
            d.kit.note_with(ui, SETUP_ELSEWHERE, d.kit.theme.text_faint, std::nullopt);
            break;
        case Way::Token:
            d.field(ui, "token", c.token, "The token you were given", true, form);
            break;
        case Way::SetupCode:
            // Shares c.token with the token form, so text entered in one is there in the other;
            // the differing keys keep the two fields' ids apart.
            d.field(ui, "code", c.token, "Setup code, from the server's log", false, form);
            ui.add_space(8.0f);
            d.field(ui, "name", c.name, hint_of(rules.user, "Your name"), false);
            ui.add_space(8.0f);
            d.field(ui, "password", c.password, hint_of(rules.password, "A password"), true);
            break;
        }
    }

    // The id depends on the position alone, so pick_keys can ask for a row's focus before the row
    // is drawn. It follows that focus belongs to a place in the list, not to a vault.
    gui::Id vault_row(size_t i)
    {
        return gui::id::child(gui::id::make("connect-vault"), static_cast<uint64_t>(i));
    }

    // Repeats are left out so that holding Enter down from an earlier step doesn't open a vault.
    // The event is only read here, not consumed.
    bool enter_pressed(gui::Context& ctx)
    {
        for (gui::input::Event const& e : ctx.input().events()) {
            auto const* k = std::get_if<gui::input::KeyEvent>(&e);
            if (k && k->pressed && !k->repeat && k->key == gui::Key::Enter && k->modifiers.is_none())
                return true;
        }
        return false;
    }

    // The list is walked as a list: the arrows move the choice and the
    // keyboard with it, and Enter on a row opens it. Gives whether to open.
    bool pick_keys(gui::Context& ctx, Connect& c)
    {
        std::optional<size_t> focused;
        for (size_t i = 0; i < c.vaults.size(); ++i) {
            if (gui::has_focus(ctx, vault_row(i)))
                focused = i;
        }
        // With the keyboard elsewhere, the arrows and Enter are left for whatever has it.
        if (!focused)
            return false;
        // The choice follows the focus however it got there, so reaching a row by Tab chooses it
        // as well.
        c.chosen = *focused;
        size_t to = *focused;
        // The ends hold instead of wrapping: with three vaults, Down on row 2 gives min(3, 2) = 2,
        // and Up on row 0 stays at 0 rather than underflowing. A focused row means the list isn't
        // empty, so size() - 1 is sound.
        if (gui::consume_key(ctx, {}, gui::Key::ArrowDown))
            to = std::min(to + 1, c.vaults.size() - 1);
        else if (gui::consume_key(ctx, {}, gui::Key::ArrowUp))
            to = to == 0 ? 0 : to - 1;
        if (to != *focused) {
            c.chosen = to;
            gui::request_focus(ctx, vault_row(to));
        }
        return enter_pressed(ctx);
    }

    bool pick_body(gui::ui::Ui& ui, Connect& c, widgets::Kit const& kit, std::string const& host)
    {
        if (c.vaults.empty()) {
            kit.note_with(ui,
                fmt::format(
                    "You're signed in, but nothing's shared with you yet. Ask whoever runs {} to add you.", host),
                kit.theme.text_muted, std::nullopt);
            return false;
        }
        // Keys are handled before the rows are drawn, so that the highlight shows the new choice
        // in this frame.
        bool const open = pick_keys(ui.ctx(), c);
        for (size_t i = 0; i < c.vaults.size(); ++i) {
            if (i)
                ui.add_space(4.0f);
            proto::VaultInfo const& vault = c.vaults[i];
            widgets::Block block { kit, vault_row(i), vault.name, wendle_ui::icons::Icon::Builtin::Vault };
            block.subtitle = vault_detail(vault);
            block.highlighted = i == c.chosen;
            if (i == c.chosen)
                block.icon_color = kit.theme.accent;
            // Taken before the block is shown, since showing it moves the cursor past the row; the
            // outline below needs both ends.
            float const top = ui.cursor().y;
            float const left = ui.cursor().x;
            float const width = ui.available_width();
            // A click chooses but doesn't open. The block's highlight was set before the click was
            // known, so it follows in the next frame.
            if (std::move(block).show(ui).clicked)
                c.chosen = i;
            if (i == c.chosen) {
                // The chosen row stands out from a merely hovered one.
                gui::Rect const row = gui::Rect::from_min_max({ left, top }, { left + width, ui.cursor().y });
                ui.painter().rect_stroke(row, gui::CornerRadius::same(9.0f), gui::Stroke { 1.5f, kit.theme.accent });
            }
        }
        return open;
    }

} // namespace

// The dialog answers with a button's index, and `codes`, filled in step with its buttons, turns
// that into the caller's code. The lone Close of an empty list is index 0 but gives 2. Cancel
// gives 1 at the address step and 2 elsewhere, including while that step is busy.
std::optional<int> show(gui::context::Context& ctx, Connect& c, wendle_ui::theme::Theme const& theme,
    wendle_ui::fonts::FontSet const& fonts)
{
    widgets::Kit const kit { theme, fonts };
    std::string const host = wendle_remote::client::host(c.server);
    wendle_ui::dialog::Dialog dialog;
    dialog.icon = wendle_ui::icons::Icon::Builtin::Vault;
    dialog.enter = true;
    dialog.callout = c.problem;
    std::vector<int> codes;
    auto button = [&](std::string label, ButtonKind kind, int code) {
        dialog.buttons.emplace_back(std::move(label), kind);
        codes.push_back(code);
    };
    gui::Id id = gui::id::make("connect-where");
    switch (c.step) {
    case Connect::Step::Where:
        dialog.title = "Connect to a server";
        dialog.text = "Where your team keeps its notes.";
        break;
    case Connect::Step::Who:
        // The host is part of the id, so the form for another server starts with its own field
        // state and first focus.
        id = gui::id::make("connect-who" + host);
        dialog.title = c.invite ? fmt::format("Join {}", host) : fmt::format("Sign in to {}", host);
        dialog.text = fmt::format("Whoever runs {} can read what's kept there.", host);
        break;
    case Connect::Step::Pick:
        id = gui::id::make("connect-pick");
        dialog.title = fmt::format("Notes on {}", host);
        dialog.text = "Pick one to open.";
        break;
    }
    Drawn const drawn { kit, id };
    // Set by the body while the dialog is drawn, and read only after that. The bodies capture
    // locals by reference, so they must not outlive this call.
    bool open = false;
    // While picking, a busy dialog keeps its list and buttons. In the other steps the form gives
    // way to the bar, so no fields are recorded.
    if (c.busy && c.step != Connect::Step::Pick) {
        button("Cancel", ButtonKind::Plain, 2);
        dialog.body = [&](gui::ui::Ui& ui) { busy_body(ui, kit); };
    } else if (c.step == Connect::Step::Where) {
        button("Continue", ButtonKind::Primary, 0);
        button("Cancel", ButtonKind::Plain, 1);
        dialog.body = [&](gui::ui::Ui& ui) {
            drawn.field(ui, "address", c.typed, "notes.example.com, or an invite link", false, id);
        };
    } else if (c.step == Connect::Step::Who) {
        std::string primary = c.invite ? "Join" : c.way == Way::SetupCode ? "Set it up" : "Sign in";
        button(std::move(primary), ButtonKind::Primary, 0);
        button("Back", ButtonKind::Plain, 1);
        button("Cancel", ButtonKind::Plain, 2);
        dialog.body = [&](gui::ui::Ui& ui) { who_body(ui, c, drawn); };
    } else {
        if (c.vaults.empty()) {
            button("Close", ButtonKind::Primary, 2);
        } else {
            button("Open", ButtonKind::Primary, 0);
            button("Cancel", ButtonKind::Plain, 2);
        }
        dialog.body = [&](gui::ui::Ui& ui) { open = pick_body(ui, c, kit, host); };
    }
    auto answer = wendle_ui::dialog::show(ctx, theme, fonts, dialog);
    // A problem shown, after the busy part took the button the keyboard was
    // on, leaves the keyboard in the form to put it right: on its first
    // field, unless it is in one of them.
    gui::Id const told = gui::id::child(id, "problem");
    std::optional<std::string>& seen = gui::memory_of(ctx).get_temp_or_insert<std::optional<std::string>>(told, {});
    // Comparing with the problem last seen moves the focus once per change, not every frame, so
    // the user can move on freely. Once an idle frame has seen the problem cleared, the same text
    // counts as new again.
    if (!c.busy && c.problem != seen) {
        seen = c.problem;
        std::optional<gui::Id> const focused = gui::focused_id(ctx);
        if (c.problem && !drawn.fields.empty()
            && (!focused || std::ranges::find(drawn.fields, *focused) == drawn.fields.end()))
            gui::request_focus(ctx, drawn.fields.front());
    }
    // Enter on a vault's row opens that vault, as the default button would.
    if (open && !c.vaults.empty())
        return codes.front();
    if (!answer || *answer >= codes.size())
        return std::nullopt;
    return codes[*answer];
}

// Fills the state by hand, without a client or a request. `chosen` stays 0, so Engineering is the
// row drawn as chosen, and People shows how a row looks without pages or an about.
Connect sample(bool vaults)
{
    Connect c;
    c.typed = "notes.example.com";
    c.server = "https://notes.example.com";
    proto::Field email { "Email", "you@example.com", "email", std::nullopt, std::nullopt, std::nullopt };
    proto::Field password { std::nullopt, std::nullopt, std::nullopt, 8, std::nullopt, std::nullopt };
    c.info = proto::Info { "Example team", { "password", "invite", "token" }, { email, password } };
    c.way = Way::Password;
    c.step = Connect::Step::Who;
    if (vaults) {
        c.step = Connect::Step::Pick;
        c.vaults = {
            { "engineering", "Engineering", proto::Role::Editor, 1284, "Specs and runbooks" },
            { "handbook", "Handbook", proto::Role::Reader, 86, "How we work" },
            { "people", "People", proto::Role::Commenter, std::nullopt, std::nullopt },
        };
    }
    return c;
}

} // namespace wendle_app::remote
