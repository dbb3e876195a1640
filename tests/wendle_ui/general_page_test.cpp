// The General settings page, drawn headless: which rows a vault and the
// updater give, what a flip, a commit or a pick changes and pushes, and the
// order of the pushes in a frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page/general.hpp"
#include "widgets/kit_screen.hpp"

namespace general_page_tests {

namespace sp = wendle_ui::settings_page;
namespace sa = sp::action;
using gui::Pos2;
using gui::Rect;
using Actions = std::vector<sp::Action>;

// Builds the id from the row's visible label, so it has to match the way the page makes its own
// ids: after a row is renamed, the lookup in `bounds` no longer finds its switch.
gui::Id switch_id(std::string_view label)
{
    return gui::id::child(gui::id::make("switch-row"), label);
}
// The id hangs on the row's label, not on the button's caption, so the version row's button keeps
// one id while its caption goes from "Check now" to "Download".
gui::Id button_id(std::string_view label)
{
    return gui::id::child(gui::id::make("button-row"), label);
}

// Stands in for the app around the settings page: it holds what the page reads and what it writes,
// and draws one frame per `run`. Members are set up in the order they stand, so `theme` and
// `fonts` must come before `env`, whose initializer uses them.
struct Page {
    gui_test::Frames frames { { 760, 2400 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::light();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::settings::Settings settings;
    sp::SettingsEnv env { .theme = theme, .fonts = fonts };
    sp::General page;
    Actions actions;
    double time = 1.0;

    Page()
    {
        // The accessibility tree is how the tests find a control's bounds and its selected state,
        // so it is turned on before the first frame.
        gui::set_accessibility(frames.ctx(), true);
        // No published channels are given here, which is why the Channel row is missing until a
        // test adds some. Tests write through `env.update->`, so the optional must hold a value
        // from the start.
        sp::UpdateView update;
        update.status = "Looks for updates a little after it starts.";
        update.host = "dl.example.org";
        update.channel = "stable";
        update.enabled = true;
        update.button = sp::UpdateButton::CheckNow;
        update.version = "0.2.0";
        env.update = update;
        env.vault_folder = "/home/u/Notes";
        env.settings_file = "/home/u/.config/wendle/settings";
    }

    // Draws one frame, 0.05 seconds after the last one. The old pushes are cleared first, so
    // `actions` holds those of the latest frame alone. `bounds`, `labels` and the text lookups run
    // a frame too: read `actions` before calling them, or the pushes of a click are gone.
    gui::FullOutput const& run(std::vector<gui::input::Event> events = {})
    {
        time += 0.05;
        actions.clear();
        return frames.run(
            std::move(events),
            [&](gui::Context& ctx) {
                // The page gets 720 of the screen's 760 points, 20 left free on both sides, and
                // the screen's full height of 2400, which leaves room for the long list of rows.
                gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("general"),
                    Rect::from_min_size({ 20, 0 }, { 720, 2400 }));
                // The context is made anew for the frame, but the page changes the fixture's own
                // `settings` and `actions` through it, which is what the tests look at afterwards.
                sp::PageContext context {
                    .open = std::nullopt, .settings = settings, .env = env, .actions = actions, .kit = { theme, fonts }
                };
                page.show(ui, context);
            },
            time);
    }
    Rect bounds(gui::Id id) { return kit_test::node(run(), id).bounds; }
    /// Clicks each control in one frame, after finding them all.
    Actions click(std::vector<gui::Id> const& ids)
    {
        // Looking up bounds draws a frame, so the positions are collected before the first click
        // is sent. Clicking inside this loop would spread the clicks over several frames and hide
        // how their pushes are ordered and merged.
        std::vector<Pos2> at;
        for (gui::Id id : ids) {
            Rect const r = bounds(id);
            // A missing control shows up as a rectangle without width. The check doesn't stop the
            // test, so the message is followed by whatever the remaining clicks give.
            EXPECT_GT(r.width(), 0.0f) << "a control not drawn";
            at.push_back(r.center());
        }
        std::vector<gui::input::Event> events;
        for (Pos2 p : at)
            for (auto const& e : gui_test::click_at(p))
                events.push_back(e);
        run(std::move(events));
        // Returned as a copy, so a caller can keep the result while later frames clear `actions`.
        return actions;
    }
    /// The row labels painted, among `known`, in order.
    std::vector<std::string> labels(std::vector<std::string> const& known)
    {
        // A text counts when it equals a label as a whole, so a longer sentence beginning with the
        // same words is left out. The order is that of painting, not that of `known`, and a label
        // painted twice is listed twice.
        std::vector<std::string> out;
        for (auto const& text : kit_test::texts_of(run())) {
            std::string const& t = text.galley->job.text;
            if (std::ranges::find(known, t) != known.end())
                out.push_back(t);
        }
        return out;
    }
};

// Holds the conditional rows as well, so that a row turning up where it shouldn't makes a
// comparison fail; a row not listed here goes unseen. "wendle 0.2.0" has to agree with the version
// set in `Page`.
std::vector<std::string> const ROW_LABELS { "Vault folder", "Passphrase", "Open without asking on this computer",
    "Plugins may have this vault", "Encrypted vault", "Link dropped files", "Open pdf", "Attachment folder",
    "Save pictures as WebP", "Greeting", "Screen reader", "Welcome tour", "Settings file", "UPDATES", "wendle 0.2.0",
    "Check for updates", "Channel", "DEVELOPER", "Developer mode", "Picture decoding threads" };

TEST(GeneralPage, TheRowsOfADiskVaultAnEncryptedOneAndNone)
{
    // Fourteen of the twenty known labels. The other six need an encrypted vault (three of them),
    // a file kind to open, a choice of channels, or developer mode.
    std::vector<std::string> const disk { "Vault folder", "Encrypted vault", "Link dropped files", "Attachment folder",
        "Save pictures as WebP", "Greeting", "Screen reader", "Welcome tour", "Settings file", "UPDATES",
        "wendle 0.2.0", "Check for updates", "DEVELOPER", "Developer mode" };
    Page p;
    EXPECT_EQ(p.labels(ROW_LABELS), disk);
    EXPECT_TRUE(kit_test::text_starting(p.run(), "/home/u/Notes"));
    EXPECT_TRUE(kit_test::text_starting(p.run(),
        "A little after wendle starts, and every few hours, it asks "
        "dl.example.org for the newest build."));

    p.env.encrypted_vault = true;
    std::vector<std::string> sealed = disk;
    // Position 1 is right after "Vault folder", so the three extra rows come before "Encrypted
    // vault", which is there for both kinds of vault: 14 rows become 17.
    sealed.insert(
        sealed.begin() + 1, { "Passphrase", "Open without asking on this computer", "Plugins may have this vault" });
    EXPECT_EQ(p.labels(ROW_LABELS), sealed);

    // Without a folder the row still has its button, and a click asks for the same action as with
    // one.
    Page none;
    none.env.vault_folder.reset();
    none.env.settings_file.reset();
    EXPECT_TRUE(kit_test::text_starting(none.run(), "No folder open"));
    EXPECT_EQ(none.click({ button_id("Vault folder") }), (Actions { sa::ChangeVault {} }));
}

TEST(GeneralPage, TheVaultsSwitchesAskAndShowWhatTheVaultReports)
{
    Page p;
    p.env.encrypted_vault = true;
    // Runs both ways: with the vault's facts false the click asks for true, and with them true it
    // asks for false.
    for (bool remembered : { false, true }) {
        p.env.key_kept = remembered;
        p.env.plugins_may = remembered;
        EXPECT_EQ(
            p.click({ switch_id("Plugins may have this vault") }), (Actions { sa::AllowPlugins { !remembered } }));
        // Nothing here carries out the request, so the frame after the click must still show the
        // value in `env`. A switch that kept its own flipped state would fail this.
        EXPECT_EQ(kit_test::node(p.run(), switch_id("Plugins may have this vault")).selected, remembered)
            << "the vault's fact, not the flip";
        EXPECT_EQ(p.click({ switch_id("Open without asking on this computer") }),
            (Actions { sa::RememberVault { !remembered } }));
    }
    EXPECT_EQ(p.settings, wendle_ui::settings::Settings {}) << "no setting changed";
}

TEST(GeneralPage, SwitchesFlippedTogetherPushOneChangeInRowOrder)
{
    Page p;
    // Both flips land in one frame and share a single `Changed`. The checks below show that
    // neither is lost: the first goes from off to on, the second from on to off.
    EXPECT_EQ(p.click({ switch_id("Link dropped files"), switch_id("Screen reader") }), (Actions { sa::Changed {} }));
    EXPECT_TRUE(p.settings.link_attachments);
    EXPECT_FALSE(p.settings.screen_reader);

    // Each part of the page has its own change, pushed after what it asked.
    p.env.developer = true;
    // Six clicks in one frame, listed in page order. The picture, update check and developer
    // switches belong to different parts of the page, so three `Changed` come out, with the
    // requests of the buttons in their places between them.
    Actions const all
        = p.click({ button_id("Vault folder"), switch_id("Save pictures as WebP"), button_id("Welcome tour"),
            button_id("wendle 0.2.0"), switch_id("Check for updates"), switch_id("Developer mode") });
    EXPECT_EQ(all,
        (Actions { sa::ChangeVault {}, sa::Changed {}, sa::Run { wendle_ui::keymap::Command::WelcomeTour },
            sa::CheckForUpdates {}, sa::Changed {}, sa::Changed {} }));
    EXPECT_FALSE(p.settings.check_updates);
    EXPECT_TRUE(p.settings.developer);
}

// The screen reader's row tells the truth both ways: a tree built for
// nobody (a test's own, here) isn't a reader listening.
TEST(GeneralPage, TheScreenReaderRowSaysOneListensOnlyWhileAReaderReads)
{
    // Draws a frame and gives back which of the three possible endings the row's text has. The
    // fallback "nothing" makes a failed comparison say that no such text was painted.
    auto said = [](Page& p) {
        for (auto const& text : kit_test::texts_of(p.run())) {
            std::string const& t = text.galley->job.text;
            for (char const* end : { "One is listening now.", "None has asked.", "costs every frame some time." })
                if (t.ends_with(end))
                    return std::string(end);
        }
        return std::string("nothing");
    };
    Page p;
    EXPECT_EQ(said(p), "None has asked.");
    // Listening takes two things, a reader and a tree built for it. The steps try the tree alone,
    // both, then the reader alone, and just the middle one may say that one is listening.
    p.frames.screen_reader = true;
    EXPECT_EQ(said(p), "One is listening now.");
    gui::set_accessibility(p.frames.ctx(), false);
    EXPECT_EQ(said(p), "None has asked.") << "no tree built for the reader";
    // The reader's flag is still set here, so this also shows that the switched-off setting
    // decides the text before the reader is considered.
    p.settings.screen_reader = false;
    EXPECT_EQ(said(p), "costs every frame some time.");
}

TEST(GeneralPage, TextFieldsStoreOneTrimmedLine)
{
    struct Case {
        std::string field;
        std::string typed;
        std::string stored;
    };
    // The spaces around "media" are cut when stored, while the one inside "Hi there" stays.
    Case const cases[] = {
        { "attachment-folder", "  media  ", "media" },
        { "greeting-name", "Hi", "Hi" },
        // The field itself turns a tab into a space: none reaches the file.
        { "greeting-name", "Hi\tthere", "Hi there" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new page for the case, so no text, focus or setting is carried over from the one
        // before.
        Page p;
        gui::Id const id = gui::id::make(c.field);
        Rect const field = p.bounds(id);
        ASSERT_GT(field.width(), 0.0f);
        p.run(gui_test::click_at(field.center()));
        // Select-all followed by the text in the same frame replaces whatever the field held. Both
        // modifiers are set, so it doesn't matter which of the two the field looks at.
        gui::Modifiers all;
        all.ctrl = true;
        all.command = true;
        std::vector<gui::input::Event> typing { gui::input::KeyEvent { gui::Key::A, true, false, all } };
        typing.push_back(gui::input::TextEvent { c.typed });
        p.run(std::move(typing));
        // Enter commits the text. As the frame starts with no actions, the single `Changed`
        // checked below comes from the commit and not from the typing.
        p.run({ gui_test::key(gui::Key::Enter) });
        EXPECT_EQ(c.field == "greeting-name" ? p.settings.greeting : p.settings.attachment_folder, c.stored);
        EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
    }
}

TEST(GeneralPage, TheOpenWithChoice)
{
    sp::FileKind const with_views { "pdf", "PDF", { { "viewer.pdf", "PDF viewer" }, { "other.pdf", "Other" } } };
    sp::FileKind const without { "pdf", "PDF", {} };
    struct Case {
        std::optional<std::string> stored;
        sp::FileKind const& kind;
        std::size_t shown;
    };
    // Place 0 is the app's own choice and the plugins' views follow from 1, so "other.pdf", second
    // in the list, is shown at 2. With nothing stored, or a view that isn't offered, the first
    // view at 1 is shown; with no views at all it falls back to 0.
    Case const cases[] = {
        { std::nullopt, with_views, 1 },
        { "app", with_views, 0 },
        { "viewer.pdf", with_views, 1 },
        { "other.pdf", with_views, 2 },
        { "gone.pdf", with_views, 1 },
        { std::nullopt, without, 0 },
        { "viewer.pdf", without, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.stored.value_or("absent"));
        // An absent entry stays out of the map rather than being stored as "app", since the two
        // give different answers when views exist.
        std::map<std::string, std::string> open_with;
        if (c.stored)
            open_with["pdf"] = *c.stored;
        EXPECT_EQ(sp::open_with_choice(open_with, c.kind), c.shown);
    }

    // A stored view no plugin offers is shown as the first, and left as it is.
    Page p;
    std::vector<sp::FileKind> kinds { with_views };
    p.env.file_kinds = kinds;
    p.settings.open_with["pdf"] = "gone.pdf";
    // Vault folder, Encrypted vault and Link dropped files take places 0 to 2, so the new row is
    // expected at 3. `at` throws if fewer rows were painted.
    EXPECT_EQ(p.labels(ROW_LABELS).at(3), "Open pdf") << "after Link dropped files";
    EXPECT_TRUE(kit_test::text_starting(p.run(), "PDF open in a tab here"));
    EXPECT_EQ(p.settings.open_with.at("pdf"), "gone.pdf");
    EXPECT_TRUE(p.actions.empty());
}

TEST(GeneralPage, TheChannelChoice)
{
    using Entry = sp::ChannelEntry;
    struct Case {
        std::string_view name;
        std::vector<sp::Channel> published;
        std::string setting;
        std::string own;
        std::vector<Entry> entries;
        std::size_t current;
    };
    // An empty setting means the build's own channel. In the second case that is "beta", which
    // isn't published, so it is added after "stable" without a version and becomes current, at 1.
    // In the last case the setting "beta" wins over the build's own "stable".
    Case const cases[] = {
        { "stable and beta, own stable", { { "stable", "0.2.0", {} }, { "beta", "0.3.0", {} } }, "", "stable",
            { { "stable", "0.2.0", {} }, { "beta", "0.3.0", {} } }, 0 },
        { "only stable, own beta", { { "stable", "0.2.0", {} } }, "", "beta",
            { { "stable", "0.2.0", {} }, { "beta", {}, {} } }, 1 },
        { "only stable, own stable", { { "stable", "0.2.0", {} } }, "", "stable", { { "stable", "0.2.0", {} } }, 0 },
        { "the setting's", { { "stable", "0.2.0", {} }, { "beta", "0.3.0", {} } }, "beta", "stable",
            { { "stable", "0.2.0", {} }, { "beta", "0.3.0", {} } }, 1 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        sp::UpdateView view;
        view.channel = c.own;
        view.channels = c.published;
        sp::ChannelList const list = sp::channel_list(c.setting, view);
        EXPECT_EQ(list.entries, c.entries);
        EXPECT_EQ(list.current, c.current);

        Page p;
        p.env.update->channel = c.own;
        p.env.update->channels = c.published;
        p.settings.update_channel = c.setting;
        // With a single entry there is nothing to choose, so the row is left out; the third case
        // covers this.
        bool const shown = c.entries.size() >= 2;
        EXPECT_EQ(std::ranges::count(p.labels(ROW_LABELS), "Channel"), shown ? 1 : 0);
    }

    // Picking another channel looks at once, then saves.
    Page p;
    p.env.update->channels = { { "stable", "0.2.0", {} }, { "beta", "0.3.0", "New builds first" } };
    gui::Id const choice = gui::id::make("update-channel");
    Rect const pill = p.bounds(choice);
    ASSERT_GT(pill.width(), 0.0f);
    // This click opens the list, and its entries are looked for in the frame after it.
    p.run(gui_test::click_at(pill.center()));
    Rect beta = Rect::nothing();
    // The pill itself is passed over by its id, so a match has to be an entry of the opened list.
    // If none is found, `beta` keeps no width and the test stops before clicking nowhere.
    for (auto const& n : p.run().accessibility->nodes)
        if (n.label.starts_with("Beta") && n.id.value != choice.value)
            beta = n.bounds;
    ASSERT_GT(beta.width(), 0.0f) << "the list shows Beta";
    p.run(gui_test::click_at(beta.center()));
    EXPECT_EQ(p.actions, (Actions { sa::CheckForUpdates {}, sa::Changed {} }));
    EXPECT_EQ(p.settings.update_channel, "beta");
}

TEST(GeneralPage, TheVersionRowsButtonAndABuildThatDoesntUpdateItself)
{
    struct Case {
        std::optional<sp::UpdateButton> button;
        std::string caption;
        Actions pushed;
    };
    // Restart and Download differ in their caption but push the same action.
    Case const cases[] = {
        { sp::UpdateButton::CheckNow, "Check now", { sa::CheckForUpdates {} } },
        { sp::UpdateButton::Restart, "Restart to update", { sa::RestartToUpdate {} } },
        { sp::UpdateButton::Download, "Download", { sa::RestartToUpdate {} } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.caption);
        Page p;
        p.env.update->button = c.button;
        EXPECT_TRUE(kit_test::text_starting(p.run(), c.caption));
        EXPECT_EQ(p.click({ button_id("wendle 0.2.0") }), c.pushed);
    }
    // A build without updates loses the switch for checking but keeps its version row, where the
    // status tells why.
    Page p;
    p.env.update->enabled = false;
    p.env.update->button.reset();
    p.env.update->status = "This build doesn't update itself: it wasn't made with a release key.";
    std::vector<std::string> const labels = p.labels(ROW_LABELS);
    EXPECT_EQ(std::ranges::count(labels, "Check for updates"), 0);
    EXPECT_EQ(std::ranges::count(labels, "wendle 0.2.0"), 1);
    EXPECT_TRUE(kit_test::text_starting(p.run(), "This build doesn't update itself"));
}

TEST(GeneralPage, DeveloperRows)
{
    Page p;
    // This is the fact that the run was started in developer mode; `settings.developer` stays off,
    // and the developer rows must show all the same.
    p.env.developer = true;
    EXPECT_TRUE(kit_test::text_starting(p.run(), "Where the time goes")
                    ->galley->job.text.ends_with("It's on for this run: wendle was started with --dev."));
    EXPECT_EQ(std::ranges::count(p.labels(ROW_LABELS), "Picture decoding threads"), 1);

    // The stepper keeps to whole numbers from 1 to 8.
    gui::Id const stepper = gui::id::child(gui::id::make("stepper-row"), "Picture decoding threads");
    Rect const less = p.bounds(gui::id::child(stepper, "less"));
    Rect const more = p.bounds(gui::id::child(stepper, "more"));
    ASSERT_GT(less.width(), 0.0f);
    // The first click takes 2.4 to the whole number 2 and one down, giving 1. The next two clicks
    // find it at the lower end and push nothing, so three clicks make one change.
    p.settings.decode_threads = 2.4f;
    std::size_t changes = 0;
    for (int i = 0; i < 3; ++i) {
        p.run(gui_test::click_at(less.center()));
        changes += p.actions.size();
    }
    EXPECT_EQ(p.settings.decode_threads, 1.0f);
    EXPECT_EQ(changes, 1u) << "a Changed only when the number moved";
    // From 7 the first click reaches 8 and the other two must leave it there.
    p.settings.decode_threads = 7.0f;
    for (int i = 0; i < 3; ++i)
        p.run(gui_test::click_at(more.center()));
    EXPECT_EQ(p.settings.decode_threads, 8.0f);

    // A fresh page, with neither the run's flag nor the setting on: the threads row is gone, and
    // the developer text is still painted but without its ending about the run.
    Page off;
    EXPECT_EQ(std::ranges::count(off.labels(ROW_LABELS), "Picture decoding threads"), 0);
    EXPECT_FALSE(
        kit_test::text_starting(off.run(), "Where the time goes")->galley->job.text.ends_with("started with --dev."));
}

} // namespace general_page_tests
