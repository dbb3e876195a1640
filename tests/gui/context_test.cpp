/*
 * Feeds hand-made input through the GUI toolkit one frame at a time and checks what comes out,
 * with no window open. The SDL tests build SDL events or window rectangles and check what the
 * translation and placement code makes of them. The rest run frames through a Context, directly or
 * inside a helper that keeps one between frames: input goes in as RawInput, a callback draws and
 * reads it, and the returned output holds shapes, commands and the repaint delay. A context
 * remembers focus, held keys, layer order and textures, so the order of the runs within a test
 * matters. Tables of cases build a fresh context or translator for each row, so rows cannot affect
 * one another.
 */
#include "gui/context.hpp"

#include <gtest/gtest.h>

#include <source_location>
#include <string>
#include <string_view>
#include <thread>

#include "gui/headless.hpp"
#include "gui/interact_support.hpp"
#include "gui/platform/sdl.hpp"
#include "gui/text_edit.hpp"

namespace context_tests {

using gui::Color32;
using gui::Context;
using gui::CornerRadius;
using gui::LayerId;
using gui::Rect;
using gui::Shape;
using gui::input::RawInput;
namespace command = gui::output::command;

// Makes a layer from a plain number, so a test can name the same layer again in a later frame or
// in an expected result.
LayerId layer(gui::Order order, std::uint64_t id)
{
    return { order, gui::Id { id } };
}

TEST(SdlEvents, TwoHundredKeysAndTextsInOneFrameAllArriveInOrder)
{
    // Key presses, their text and releases, as SDL delivers fast typing: they
    // all reach one frame, in the order they were typed.
    gui::platform::sdl::EventTranslator translator;
    // One RawInput collects what all 200 translate calls produce; the translator appends to it, so
    // the order of the calls is the order in the frame.
    RawInput raw;
    std::vector<std::string> typed;
    for (int i = 0; i < 50; ++i) {
        char letter = static_cast<char>('a' + i % 26);
        SDL_Event down {};
        down.type = SDL_KEYDOWN;
        down.key.keysym.sym = SDLK_a + i % 26;
        // True for i = 3, 10, 17, 24, 31, 38 and 45, which is where the 7 repeats expected at the
        // end come from.
        down.key.repeat = i % 7 == 3;
        translator.translate(down, raw);
        SDL_Event text {};
        text.type = SDL_TEXTINPUT;
        text.text.text[0] = letter;
        translator.translate(text, raw);
        SDL_Event text2 {};
        text2.type = SDL_TEXTINPUT;
        // Even rounds send a character of four UTF-8 bytes and odd rounds one of two, so text that
        // was cut or handled byte by byte would show up in the comparison.
        std::snprintf(text2.text.text, sizeof text2.text.text, "%s", i % 2 ? "é" : "𝄞");
        translator.translate(text2, raw);
        SDL_Event up {};
        up.type = SDL_KEYUP;
        up.key.keysym.sym = SDLK_a + i % 26;
        translator.translate(up, raw);
        // The expected list is built in step with the events. Key names are upper case while the
        // text is lower case: i = 27 gives "down B", "text b", "text é", "up B".
        typed.push_back(std::string("down ") + static_cast<char>('A' + i % 26));
        typed.push_back(std::string("text ") + letter);
        typed.push_back(std::string("text ") + (i % 2 ? "é" : "𝄞"));
        typed.push_back(std::string("up ") + static_cast<char>('A' + i % 26));
    }
    Context ctx;
    std::vector<std::string> seen;
    int repeats = 0;
    ctx.run(std::move(raw), [&](Context& c) {
        for (const gui::Event& e : c.input().events()) {
            if (auto* k = std::get_if<gui::input::KeyEvent>(&e)) {
                seen.push_back(std::string(k->pressed ? "down " : "up ") + gui::input::key_name(k->key));
                repeats += k->repeat;
            } else if (auto* t = std::get_if<gui::input::TextEvent>(&e)) {
                seen.push_back("text " + t->text);
            }
        }
    });
    // 50 rounds of press, letter, second text and release make 200 entries. A wrong count ends the
    // test here, before the two long lists are compared.
    ASSERT_EQ(seen.size(), 200u);
    EXPECT_EQ(seen, typed);
    EXPECT_EQ(repeats, 7);
}

TEST(SdlEvents, TranslationOfEachKind)
{
    // The modifiers travel inside the event, in keysym.mod, so no keyboard state has to be set up
    // before a shortcut is translated.
    auto key = [](SDL_Keycode sym, std::uint16_t mod, bool down = true) {
        SDL_Event e {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    };
    // Sets the precise amounts and not the whole-notch fields x and y, so the expected results
    // rest on the precise ones.
    auto wheel = [](float x, float y) {
        SDL_Event e {};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.preciseX = x;
        e.wheel.preciseY = y;
        return e;
    };
    auto window = [](SDL_WindowEventID id) {
        SDL_Event e {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        return e;
    };
    auto text_edit = [](char const* s) {
        SDL_Event e {};
        e.type = SDL_TEXTEDITING;
        // The short event has a fixed field of 32 bytes, terminator included, and a longer text
        // would be cut here. That is why the 39-byte composition, 13 characters of 3 bytes each,
        // goes through text_edit_ext.
        std::snprintf(e.edit.text, sizeof e.edit.text, "%s", s);
        return e;
    };
    // The long form hands over text the translator frees.
    auto text_edit_ext = [](char const* s) {
        SDL_Event e {};
        e.type = SDL_TEXTEDITING_EXT;
        // The text must come from SDL's allocator, since it is released on the other side. Copying
        // an SDL_Event copies the pointer and not the text, so of all the copies of one such event
        // just one may be translated.
        e.editExt.text = SDL_strdup(s);
        return e;
    };
    auto text = [](char const* s) {
        SDL_Event e {};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", s);
        return e;
    };
    // These positions are in window units. With half a point per unit, the motion to (100, 50)
    // arrives as (50, 25) and the press at (10, 20) as (5, 10).
    SDL_Event motion {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 100;
    motion.motion.y = 50;
    SDL_Event press {};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_RIGHT;
    press.button.x = 10;
    press.button.y = 20;

    struct Case {
        char const* name;
        std::vector<SDL_Event> events;
        // The described events joined with "|". An empty string means that the events of the row
        // must leave nothing behind.
        std::string expected;
    };
    // Turns an event into a short text so that a whole sequence can be compared as one string.
    // Positions and wheel amounts are cut to whole numbers, so a fraction would not show. A kind
    // not handled here gives "?", which matches no row.
    auto describe = [](gui::Event const& e) -> std::string {
        using namespace gui::input;
        if (auto* k = std::get_if<KeyEvent>(&e))
            return std::string("key ") + key_name(k->key) + (k->pressed ? " down" : " up")
                + (k->modifiers.ctrl ? " ctrl" : "") + (k->modifiers.command ? " cmd" : "")
                + (k->modifiers.shift ? " shift" : "");
        // from_press marks text that belongs to the key press before it, so that whoever takes the
        // press takes its text too. Q with AltGr followed by "@" reads "key Q down|text @ of the
        // press".
        if (auto* t = std::get_if<TextEvent>(&e))
            return "text " + t->text + (t->from_press ? " of the press" : "");
        // The key press a clipboard event was made of, for a shortcut to claim.
        auto made_of = [](std::optional<KeyEvent> const& press) {
            // Gives " <C>" for a copy made by Ctrl+C and " <Insert shift>" for a paste made by
            // Shift+Insert; an event without a press adds nothing.
            return press ? std::string(" <") + key_name(press->key) + (press->modifiers.shift ? " shift>" : ">")
                         : std::string();
        };
        if (auto* c = std::get_if<CopyEvent>(&e))
            return "copy" + made_of(c->press);
        if (auto* x = std::get_if<CutEvent>(&e))
            return "cut" + made_of(x->press);
        if (auto* p = std::get_if<PasteEvent>(&e))
            return "paste " + p->text + made_of(p->press);
        if (auto* m = std::get_if<PointerMovedEvent>(&e))
            return "move " + std::to_string(static_cast<int>(m->pos.x)) + ","
                + std::to_string(static_cast<int>(m->pos.y));
        if (std::holds_alternative<MouseMovedEvent>(e))
            return "motion";
        if (auto* b = std::get_if<PointerButtonEvent>(&e))
            return "button " + std::to_string(static_cast<int>(b->button)) + (b->pressed ? " down " : " up ")
                + std::to_string(static_cast<int>(b->pos.x)) + "," + std::to_string(static_cast<int>(b->pos.y));
        if (auto* w = std::get_if<MouseWheelEvent>(&e))
            return "wheel " + std::to_string(static_cast<int>(w->delta.x)) + ","
                + std::to_string(static_cast<int>(w->delta.y));
        // Shows just the direction of the zoom, so the rows do not fix how large one step is.
        if (auto* z = std::get_if<ZoomEvent>(&e))
            return z->factor > 1.0f ? "zoom in" : "zoom out";
        if (auto* i = std::get_if<ImeEvent>(&e)) {
            // Indexed by the numeric value of the kind, so these names must stay in the order of
            // the enumeration. An empty text adds no trailing space: a cancelled composition reads
            // "ime preedit".
            const char* kinds[] = { "enabled", "preedit", "commit", "disabled" };
            return std::string("ime ") + kinds[static_cast<int>(i->kind)] + (i->text.empty() ? "" : " " + i->text);
        }
        if (auto* f = std::get_if<WindowFocusedEvent>(&e))
            return f->focused ? "focused" : "unfocused";
        if (std::holds_alternative<PointerGoneEvent>(e))
            return "gone";
        return "?";
    };
    // Several rows depend on what came earlier in the same row. Text arriving while a composition
    // is open is a commit, so "日本" commits and the "x" after it is plain text; an empty
    // composition closes it, so the "a" that follows is plain too. A wheel event carries no
    // modifiers, so the Ctrl press before it decides between scrolling and zooming, and that press
    // itself leaves no entry. A press covers one text: "n" belongs to it, the "ñ" after it does
    // not.
    Case cases[] = {
        { "modifiers", { key(SDLK_s, KMOD_LCTRL | KMOD_LSHIFT), key(SDLK_s, 0, false) },
            "key S down ctrl cmd shift|key S up" },
        { "clipboard shortcuts",
            { key(SDLK_c, KMOD_LCTRL), key(SDLK_x, KMOD_RCTRL), key(SDLK_v, KMOD_LCTRL),
                key(SDLK_INSERT, KMOD_LSHIFT) },
            "copy <C>|cut <X>|paste clip <V>|paste clip <Insert shift>" },
        { "shift+delete cuts and keeps its press", { key(SDLK_DELETE, KMOD_LSHIFT) }, "cut <Delete shift>" },
        { "new keys", { key(SDLK_F24, 0), key(SDLK_EXCLAIM, KMOD_LSHIFT) }, "key F24 down|key ! down shift" },
        { "ctrl+shift+c stays a key", { key(SDLK_c, KMOD_LCTRL | KMOD_LSHIFT) }, "key C down ctrl cmd shift" },
        { "unknown keys are dropped", { key(SDLK_CAPSLOCK, 0) }, "" },
        // A shortcut that takes the press takes its text; Ctrl makes none,
        // though X11 gives Ctrl+= its "=" (AltGr, which is Ctrl+Alt on
        // Windows, does make text).
        { "a key's text goes with its press",
            { key(SDLK_q, KMOD_RALT), text("@"), key(SDLK_q, KMOD_LCTRL | KMOD_RALT), text("@"),
                key(SDLK_SLASH, KMOD_LALT), text("/") },
            "key Q down|text @ of the press|key Q down ctrl cmd|text @ of the press|key / down|text / of the press" },
        { "Ctrl and Ctrl+Shift make no text",
            { key(SDLK_EQUALS, KMOD_LCTRL), text("="), key(SDLK_EQUALS, KMOD_LCTRL | KMOD_LSHIFT), text("+"),
                key(SDLK_KP_PLUS, KMOD_RCTRL), text("+"), key(SDLK_UNKNOWN, KMOD_LCTRL), text("ä") },
            "key = down ctrl cmd|key = down ctrl cmd shift|key + down ctrl cmd" },
        { "text after a release, a key we don't name or other text is no press's",
            { key(SDLK_a, 0, false), text("a"), key(SDLK_e, 0), key(SDLK_CAPSLOCK, 0), text("é"), key(SDLK_n, 0),
                text("n"), text("ñ") },
            "key A up|text a|key E down|text é|key N down|text n of the press|text ñ" },
        { "pointer in points at 2x", { motion, press }, "move 50,25|motion|button 1 down 5,10" },
        { "wheel and ctrl+wheel", { wheel(0, 1), key(SDLK_LCTRL, KMOD_LCTRL), wheel(0, 1), wheel(0, -1) },
            "wheel 0,3|zoom in|zoom out" },
        { "input method", { text_edit("に"), text_edit("にほ"), text("日本"), text("x") },
            "ime preedit に|ime preedit にほ|ime commit 日本|text x" },
        { "a 39-byte composition arrives whole", { text_edit_ext("日本語の文章を書きますね。"), text("日本") },
            "ime preedit 日本語の文章を書きますね。|ime commit 日本" },
        { "cancelled composition", { text_edit("k"), text_edit(""), text("a") }, "ime preedit k|ime preedit|text a" },
        { "window",
            { window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_FOCUS_GAINED), window(SDL_WINDOWEVENT_LEAVE) },
            "unfocused|focused|gone" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The translator remembers things between events, such as an open composition, a held Ctrl
        // and the last press, so each row needs a new one.
        gui::platform::sdl::EventTranslator t;
        // The row is found by its name: renaming it in the table without changing the text here
        // would run it at 1.0, and (100, 50) would no longer become (50, 25).
        t.points_per_window_unit = c.name == std::string("pointer in points at 2x") ? 0.5f : 1.0f;
        // Pastes read their text through this function, which makes the expected "paste clip"
        // independent of what the machine's clipboard holds.
        t.clipboard = [] { return std::string("clip"); };
        RawInput raw;
        for (SDL_Event const& e : c.events)
            t.translate(e, raw);
        std::string got;
        for (gui::Event const& e : raw.events)
            got += (got.empty() ? "" : "|") + describe(e);
        EXPECT_EQ(got, c.expected);
    }

    gui::platform::sdl::EventTranslator t;
    // Shared by the close, drop and input method checks below. The final count of two events
    // therefore also shows that the close request and the dropped file added no event of their
    // own.
    RawInput raw;
    SDL_Event close = window(SDL_WINDOWEVENT_CLOSE);
    t.translate(close, raw);
    EXPECT_TRUE(raw.viewport.close_requested);
    SDL_Event drop {};
    drop.type = SDL_DROPFILE;
    // SDL hands over the path of a dropped file as memory for the receiver to release with
    // SDL_free, so it has to be allocated with SDL_malloc. The path takes 12 of the 16 bytes with
    // its terminator, and its space must survive.
    drop.drop.file = static_cast<char*>(SDL_malloc(16));
    std::snprintf(drop.drop.file, 16, "/tmp/a b.md");
    t.translate(drop, raw);
    ASSERT_EQ(raw.dropped_files.size(), 1u);
    EXPECT_EQ(raw.dropped_files[0].path, "/tmp/a b.md");
    // Switching on twice must be reported once: three calls give two events, one for each real
    // change.
    t.ime_switched(true, raw);
    t.ime_switched(true, raw);
    t.ime_switched(false, raw);
    ASSERT_EQ(raw.events.size(), 2u);
    EXPECT_EQ(describe(raw.events[0]), "ime enabled");
    EXPECT_EQ(describe(raw.events[1]), "ime disabled");
}

// The window's place from SDL's figures: the frame grows the outer
// rectangle, and a display counts only when the window lies on it.
TEST(SdlPlacement, OuterRectangleAndMonitorInPoints)
{
    namespace sdl = gui::platform::sdl;
    // The four sides are not all alike: exchanging the top with another side would give a wrong
    // rectangle in the rows below.
    sdl::Borders const frame { .top = 30, .left = 4, .bottom = 4, .right = 4 };
    SDL_Rect const display { 0, 0, 1920, 1080 };
    struct Case {
        char const* what;
        SDL_Rect client;
        float points;
        gui::Rect outer;
        std::optional<gui::Vec2> monitor;
    };
    // The first row adds the frame to a client area from (100, 130) to (900, 730): 4 off the left
    // and 30 off the top give (96, 100), 4 more on the right and bottom give (904, 734). The
    // second halves all of it. In the third the frame starts at 1924 - 4 = 1920, exactly where the
    // display ends; touching is not overlapping, so there is no monitor.
    std::vector<Case> const cases {
        { "on the display", { 100, 130, 800, 600 }, 1.0f, gui::Rect::from_min_max({ 96, 100 }, { 904, 734 }),
            gui::Vec2 { 1920, 1080 } },
        { "at 2x, points are half the units", { 100, 130, 800, 600 }, 0.5f,
            gui::Rect::from_min_max({ 48, 50 }, { 452, 367 }), gui::Vec2 { 960, 540 } },
        { "beside the display, its frame at the edge", { 1924, 130, 800, 600 }, 1.0f,
            gui::Rect::from_min_max({ 1920, 100 }, { 2728, 734 }), std::nullopt },
        { "off to the left", { -900, 130, 800, 600 }, 1.0f, gui::Rect::from_min_max({ -904, 100 }, { -96, 734 }),
            std::nullopt },
    };
    for (Case const& c : cases) {
        sdl::Placement const placed = sdl::placement(c.client, frame, display, c.points);
        EXPECT_EQ(placed.outer, c.outer) << c.what;
        EXPECT_EQ(placed.monitor, c.monitor) << c.what;
    }
    // With no display known there is no monitor size either, wherever the window lies.
    EXPECT_EQ(sdl::placement({ 0, 0, 10, 10 }, {}, std::nullopt, 1.0f).monitor, std::nullopt);

    // Moving the outer corner to (80, 80) points puts the content inside the frame.
    SDL_Point const at = sdl::client_position({ 80, 80 }, frame, 0.5f);
    // 80 points at half a point per unit are 160 units; the frame's left side adds 4 to x and its
    // top adds 30 to y, giving (164, 190).
    EXPECT_EQ(at.x, 164);
    EXPECT_EQ(at.y, 190);
}

// The first window fits the screen less its panels, with room for the frame
// the window manager adds; a kept place is moved only as far as it must be.
TEST(SdlWindow, ANewWindowFitsTheUsableArea)
{
    namespace sdl = gui::platform::sdl;
    SDL_Rect const laptop { 0, 27, 1280, 773 }; // 1280 by 800 under a top panel
    gui::Vec2 const asked { 1180, 760 };
    // The size below which a window is not shrunk, even when the screen is smaller: on 400 by 300
    // it stays 520 by 360 and runs past the edges.
    gui::Vec2 const least { 520, 360 };
    struct Case {
        char const* name;
        gui::Vec2 size;
        std::optional<gui::Pos2> position;
        SDL_Rect usable;
        SDL_Rect want;
    };
    // The expected figures leave 16 units of width and 40 of height for the frame. On the laptop
    // the height is 773 - 40 = 733 and x is (1280 - 1180 - 16) / 2 = 42. On the large screen y is
    // (1080 - 760 - 40) / 2 = 140. The kept place at y = 300 moves up to 800 - 40 - 700 = 60,
    // while its x stays at 40. On the second screen the centre is counted from its own left edge:
    // 1920 + 362 = 2282.
    Case const cases[] = {
        { "the default on a laptop: shorter, centred", asked, std::nullopt, laptop, { 42, 27, 1180, 733 } },
        { "room to spare: as asked, centred", asked, std::nullopt, { 0, 0, 1920, 1080 }, { 362, 140, 1180, 760 } },
        { "a second screen to the right", asked, std::nullopt, { 1920, 0, 1920, 1080 }, { 2282, 140, 1180, 760 } },
        { "a kept place that fits stays", { 900, 640 }, gui::Pos2 { 40, 60 }, laptop, { 40, 60, 900, 640 } },
        { "a kept place running off the bottom moves up", { 900, 700 }, gui::Pos2 { 40, 300 }, laptop,
            { 40, 60, 900, 700 } },
        { "a tiny screen keeps the least size", asked, std::nullopt, { 0, 0, 400, 300 }, { 0, 0, 520, 360 } },
        { "a place on no screen is left to the repair", { 900, 640 }, gui::Pos2 { 5000, 60 }, laptop,
            { 5000, 60, 900, 640 } },
    };
    for (Case const& c : cases) {
        SDL_Rect const got = sdl::fit_window(c.size, c.position, c.usable, least);
        EXPECT_EQ(got.x, c.want.x) << c.name;
        EXPECT_EQ(got.y, c.want.y) << c.name;
        EXPECT_EQ(got.w, c.want.w) << c.name;
        EXPECT_EQ(got.h, c.want.h) << c.name;
        // Checks kept places that lie left of the screen's right edge, which leaves out the one at
        // x = 5000. In the row that was moved up, 60 + 700 + 40 reaches exactly 800, the bottom of
        // the usable area, so the limit itself is allowed.
        if (c.position && c.position->x < c.usable.x + c.usable.w && c.want.w <= c.usable.w) {
            EXPECT_LE(got.y + got.h + sdl::FRAME_ROOM_HEIGHT, c.usable.y + c.usable.h) << c.name << ": off the bottom";
        }
    }
}

// A field that Enter leaves and takes back: the Enter typed in the first
// frame it has the focus again is its own, not a click on it, so the next
// entry goes in as the first did.
TEST(FocusedKeys, AnEnterInTheFirstFrameAFieldHasTheFocusBackIsTheFields)
{
    gui_test::Frames frames;
    gui::Id const id = gui::id::make("entry");
    std::string field;
    std::vector<std::string> entries;
    // Runs one frame with the given events and draws the field anew in it. The text lives in the
    // test's own string, so it carries over from one frame to the next.
    auto frame = [&](std::vector<gui::Event> events) {
        frames.run(std::move(events), [&](Context& ctx) {
            gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
            gui::TextFormat format;
            format.font_id.size = 14.0f;
            gui::text_edit::Output const out = gui::text_edit::TextEdit(field, id).format(format).show(
                ui, gui::Rect::from_min_size({ 10, 10 }, { 200, 24 }));
            if (out.exit == gui::text_edit::Exit::Enter) {
                // Takes the text out and empties the field in one step, so the next entry starts
                // from nothing. Enter makes the field give up the focus, hence the request on the
                // next line to have it back.
                entries.push_back(std::exchange(field, {}));
                gui::request_focus(ctx, id);
            }
        });
    };
    auto text = [](char const* typed) { return gui::Event(gui::input::TextEvent { typed }); };
    auto const enter = gui::Event(gui::input::KeyEvent { gui::Key::Enter, true, false, {} });
    // The field is drawn once before the focus is asked for, and another empty frame passes before
    // the typing starts, so that the first entry is typed into a field that already has the focus.
    frame({});
    gui::request_focus(frames.ctx(), id);
    frame({});
    frame({ text("good"), enter });
    // The frame under test: the field got its focus back during the previous one. Were this Enter
    // taken for a click on the field, "bad" would be missing from the entries.
    frame({ text("bad"), enter });
    frame({ text("!") });
    EXPECT_EQ(entries, (std::vector<std::string> { "good", "bad" }));
    EXPECT_EQ(field, "!");
}

// On a busy machine all that is typed can reach the window between two
// frames: the field that had the focus takes what came before the key that
// moved the focus on, and the rest waits for the frames after, which run at
// once (the clock stands still), for where the focus went: the same field
// taken back after an Enter, or the next one after a Tab (which has its
// text picked whole, as Tab picks it). A press of the pointer among the
// keys was acted on as its frame began: nothing waits.
TEST(FocusedKeys, WhatIsTypedAfterTheFocusMovesInOneFrameReachesWhereItWent)
{
    auto text = [](char const* typed) { return gui::Event(gui::input::TextEvent { typed }); };
    auto key = [](gui::Key k, bool shift = false) {
        gui::Modifiers m;
        m.shift = shift;
        return gui::Event(gui::input::KeyEvent { k, true, false, m });
    };
    // The point (20, 20) lies inside the first field, which covers x from 10 to 210 and y from 10
    // to 34.
    gui::Event const press = gui::input::PointerButtonEvent { { 20, 20 }, gui::PointerButton::Primary, true, {} };
    struct Case {
        char const* name;
        std::vector<gui::Event> typed;
        std::vector<std::string> entries;
        std::string first;
        std::string second;
        int frames_after; // run at once for what waited
    };
    // In the first row the typing frame stops at the first Enter, the next one takes "bad" and its
    // Enter, and the one after takes "!": two extra frames. In the second, Shift+Tab returns to a
    // field holding "a" with its text selected, so "c" replaces it. In the third, "d" goes in
    // before the "c" because of the left arrow. In the last, "bad" ends up neither in a field nor
    // in the entries.
    Case const cases[] = {
        { "two entries and the start of a third",
            { text("good"), key(gui::Key::Enter), text("bad"), key(gui::Key::Enter), text("!") }, { "good", "bad" },
            "!", "", 2 },
        { "on to the next field and back",
            { text("a"), key(gui::Key::Tab), text("b"), key(gui::Key::Tab, true), text("c") }, {}, "c", "b", 2 },
        { "typing with no move waits for nothing", { text("abc"), key(gui::Key::ArrowLeft), text("d") }, {}, "abdc", "",
            0 },
        { "a pointer's press after the Enter", { text("good"), key(gui::Key::Enter), press, text("bad") }, { "good" },
            "", "", 0 },
    };
    for (Case const& c : cases) {
        gui_test::Frames frames;
        gui::Id const one = gui::id::make("entry");
        gui::Id const two = gui::id::make("second entry");
        std::string first;
        std::string second;
        std::vector<std::string> entries;
        auto ui = [&](Context& ctx) {
            gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
            gui::TextFormat format;
            format.font_id.size = 14.0f;
            gui::text_edit::Output const out = gui::text_edit::TextEdit(first, one)
                                                   .format(format)
                                                   .show(ui, gui::Rect::from_min_size({ 10, 10 }, { 200, 24 }));
            if (out.exit == gui::text_edit::Exit::Enter) {
                entries.push_back(std::exchange(first, {}));
                gui::request_focus(ctx, one);
            }
            (void)gui::text_edit::TextEdit(second, two)
                .format(format)
                .show(ui, gui::Rect::from_min_size({ 10, 50 }, { 200, 24 }));
        };
        // The same time is given to each frame, so what was held back must be delivered without
        // the clock moving on.
        double const now = 1.0;
        frames.run({}, ui, now);
        gui::request_focus(frames.ctx(), one);
        frames.run({}, ui, now);
        double wait = frames.run(c.typed, ui, now).repaint_delay;
        int after = 0;
        // A delay of zero asks for another frame at once, which is how waiting input gets its
        // turn. The frames run here bring no new events. The bound of 8 ends the loop should the
        // delay never leave zero, and the count then fails the check on frames_after.
        for (; wait == 0.0 && after < 8; ++after)
            wait = frames.run({}, ui, now).repaint_delay;
        EXPECT_EQ(entries, c.entries) << c.name;
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(second, c.second) << c.name;
        EXPECT_EQ(after, c.frames_after) << c.name;
    }
}

// What waits for the next frame after a key that moved the focus is seen
// by nobody in the frame of that key: a widget drawn before the one the key
// was for, reading the keys it doesn't take (an Escape that closes it), reads
// each once, as the field where the focus went gets what was typed.
TEST(FocusedKeys, WhatWaitsForTheNextFrameIsReadOnceByEveryWidget)
{
    auto text = [](char const* typed) { return gui::Event(gui::input::TextEvent { typed }); };
    auto key = [](gui::Key k, bool shift = false) {
        gui::Modifiers m;
        m.shift = shift;
        return gui::Event(gui::input::KeyEvent { k, true, false, m });
    };
    struct Case {
        char const* name;
        std::vector<gui::Event> typed;
        std::vector<std::string> entries;
        std::string first;
        std::string second;
    };
    // In the first row "x" comes after the Escape and must land in no field. In the last,
    // Shift+Tab goes back from the first field to the button drawn before it, and Space clicks
    // that button.
    Case const cases[] = {
        { "Enter, then Escape", { text("good"), key(gui::Key::Enter), key(gui::Key::Escape), text("x") }, { "good" },
            "", "" },
        { "Tab, then Escape", { text("a"), key(gui::Key::Tab), key(gui::Key::Escape) }, {}, "a", "" },
        { "Tab, text and Escape", { key(gui::Key::Tab), text("b"), key(gui::Key::Escape) }, {}, "", "b" },
        { "Escape after a button's Space", { key(gui::Key::Tab, true), key(gui::Key::Space), key(gui::Key::Escape) },
            {}, "", "" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        gui_test::Frames frames;
        gui::Id const one = gui::id::make("entry");
        gui::Id const two = gui::id::make("second entry");
        std::string first;
        std::string second;
        std::vector<std::string> entries;
        // Counts the frames in which the first widget saw an Escape pressed. Held-back input that
        // already showed in the earlier frame would make it 2, and lost input would leave it 0.
        int escapes = 0;
        int clicks = 0;
        auto ui = [&](Context& ctx) {
            gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
            // Drawn first, it reads Escape whoever has the keyboard.
            if (ctx.input().key_pressed(gui::Key::Escape))
                ++escapes;
            gui::TextFormat format;
            format.font_id.size = 14.0f;
            // The button is drawn before the first field so that Shift+Tab from that field reaches
            // it.
            if (gui::interact(ctx, gui::Rect::from_min_size({ 10, 10 }, { 60, 24 }), gui::id::make("go"),
                    gui::Sense::click_only())
                    .clicked())
                ++clicks;
            gui::text_edit::Output const out = gui::text_edit::TextEdit(first, one)
                                                   .format(format)
                                                   .show(ui, gui::Rect::from_min_size({ 10, 40 }, { 200, 24 }));
            if (out.exit == gui::text_edit::Exit::Enter) {
                entries.push_back(std::exchange(first, {}));
                gui::request_focus(ctx, one);
            }
            (void)gui::text_edit::TextEdit(second, two)
                .format(format)
                .show(ui, gui::Rect::from_min_size({ 10, 80 }, { 200, 24 }));
        };
        double const now = 1.0;
        frames.run({}, ui, now);
        gui::request_focus(frames.ctx(), one);
        frames.run({}, ui, now);
        // Everything typed goes into this single frame; the loop after it runs further frames for
        // as long as one is asked for at once.
        double wait = frames.run(c.typed, ui, now).repaint_delay;
        for (int after = 0; wait == 0.0 && after < 8; ++after)
            wait = frames.run({}, ui, now).repaint_delay;
        EXPECT_EQ(escapes, 1) << "every widget reads the Escape once";
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        // One row clicks the button, and it is recognised by how its name begins, so a new name
        // for it must keep that beginning or this line must change with it.
        EXPECT_EQ(clicks, std::string_view(c.name).starts_with("Escape after") ? 1 : 0);
    }
}

// The same for a control that is no field and sends the keyboard on as
// widgets draw: a row opening what it names on Enter, a button whose click
// gives a field the keyboard. What came after its key waits, unseen, for
// the field, and the widget drawn before it, reading every Escape and all
// the text typed, reads each once.
TEST(FocusedKeys, WhatWaitsAfterAControlSentTheKeyboardOnIsReadOnceByEveryWidget)
{
    // from_press says that the text came from the key press before it, as "q" does from Q in the
    // first row.
    auto text = [](char const* typed, bool from_press = false) {
        return gui::Event(gui::input::TextEvent { typed, from_press });
    };
    auto key = [](gui::Key k) { return gui::Event(gui::input::KeyEvent { k, true, false, {} }); };
    gui::Id const row = gui::id::make("row");
    gui::Id const button = gui::id::make("button");
    struct Case {
        char const* name;
        gui::Id start;
        std::vector<gui::Event> typed;
        std::string field;
    };
    // The space made by the Space press belongs to the key that clicked the button, so the field
    // gets "c" and not " c". The "z" typed after an Escape reaches no field, though the widget
    // drawn first still has to see it.
    Case const cases[] = {
        { "Enter on the row, typing and Escape", row,
            { key(gui::Key::Enter), key(gui::Key::Q), text("q", true), key(gui::Key::Escape) }, "q" },
        { "Enter on the row, Escape first", row, { key(gui::Key::Enter), key(gui::Key::Escape), text("z") }, "" },
        { "Enter on the button", button, { key(gui::Key::Enter), text("ab"), key(gui::Key::Escape) }, "ab" },
        { "Space on the button", button, { key(gui::Key::Space), text(" ", true), text("c"), key(gui::Key::Escape) },
            "c" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        gui_test::Frames frames;
        gui::Id const field_id = gui::id::make("field");
        std::string field;
        int escapes = 0;
        std::string seen;
        int opened = 0;
        auto ui = [&](Context& ctx) {
            gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
            // Drawn first, it reads what it is given whoever has the keyboard.
            if (ctx.input().key_pressed(gui::Key::Escape))
                ++escapes;
            // Reads the text events and leaves them in place, so the field drawn later can still
            // get them.
            for (gui::Event const& e : ctx.input().events()) {
                if (auto const* t = std::get_if<gui::input::TextEvent>(&e))
                    seen += t->text;
            }
            if (gui::interact(ctx, gui::Rect::from_min_size({ 10, 10 }, { 60, 24 }), button, gui::Sense::click_only())
                    .clicked()) {
                ++opened;
                gui::request_focus(ctx, field_id);
            }
            (void)gui::interact(
                ctx, gui::Rect::from_min_size({ 10, 40 }, { 200, 24 }), row, gui::Sense::focusable_noninteractive());
            // The row senses no clicks, so it has to look for Enter itself. The focus is tested
            // first: without it the right-hand side is not evaluated, and an Enter meant for
            // another widget is left alone.
            if (gui::has_focus(ctx, row) && gui::consume_key(ctx, {}, gui::Key::Enter)) {
                ++opened;
                gui::request_focus(ctx, field_id);
            }
            gui::TextFormat format;
            format.font_id.size = 14.0f;
            (void)gui::text_edit::TextEdit(field, field_id)
                .format(format)
                .show(ui, gui::Rect::from_min_size({ 10, 80 }, { 200, 24 }));
        };
        double const now = 1.0;
        frames.run({}, ui, now);
        gui::request_focus(frames.ctx(), c.start);
        frames.run({}, ui, now);
        double wait = frames.run(c.typed, ui, now).repaint_delay;
        for (int after = 0; wait == 0.0 && after < 8; ++after)
            wait = frames.run({}, ui, now).repaint_delay;
        // The button and the row share this counter, so exactly one of them must have acted, and
        // just once, over all the frames of the case.
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(escapes, 1) << "every widget reads the Escape once";
        // What the first widget must have seen is all the text of the row in order, including text
        // that never reaches the field: " c" for the row with Space, "z" for the one with the
        // early Escape.
        std::string typed;
        for (gui::Event const& e : c.typed) {
            if (auto const* t = std::get_if<gui::input::TextEvent>(&e))
                typed += t->text;
        }
        EXPECT_EQ(seen, typed) << "and each text once";
        EXPECT_EQ(field, c.field);
    }
}

// A modifier's own press does nothing, so it ends no frame's input: the
// shortcut pressed with it acts in the same frame, on a button too.
TEST(FocusedKeys, AModifiersPressLeavesItsShortcutInTheFrame)
{
    // Both flags are set because a held Ctrl is reported as ctrl and command together, as the
    // expected texts of the translation test show.
    gui::Modifiers ctrl;
    ctrl.ctrl = true;
    ctrl.command = true;
    gui_test::Frames frames;
    gui::Id const button = gui::id::make("button");
    bool saved = false;
    auto ui = [&](Context& ctx) {
        (void)gui::interact(ctx, gui::Rect::from_min_size({ 10, 10 }, { 60, 24 }), button, gui::Sense::click_only());
        // Assigned anew in each frame, so after the last run it tells about that run alone. Had
        // the S been put off to a later frame, it would still be false when checked.
        saved = gui::consume_key(ctx, ctrl, gui::Key::S);
    };
    frames.run({}, ui, 1.0);
    gui::request_focus(frames.ctx(), button);
    frames.run({}, ui, 1.0);
    frames.run({ gui::input::KeyEvent { gui::Key::ControlLeft, true, false, ctrl },
                   gui::input::KeyEvent { gui::Key::S, true, false, ctrl } },
        ui, 1.0);
    EXPECT_TRUE(saved);
}

// A notch of a mouse wheel moves three lines, as elsewhere on the desktop;
// a smooth device's fractions of a notch are its pixels (ten to SDL's unit),
// kept fine-grained. What a frame then scrolls, in points:
TEST(SdlEvents, AWheelNotchMovesThreeLinesAndSmoothScrollingItsPixels)
{
    auto wheel = [](float x, float y, bool flipped = false) {
        SDL_Event e {};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.preciseX = x;
        e.wheel.preciseY = y;
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        return e;
    };
    struct Case {
        char const* name;
        std::vector<SDL_Event> events;
        float points_per_window_unit;
        gui::Vec2 scrolled;
    };
    // A notch gives 120 points, so a line is 40. The touchpad row adds 0.35 and -0.05 to 0.3
    // units, which at ten pixels a unit makes 3 points. On the finer screen 0.4 units are 4
    // pixels, and at half a point each 2 points. Sideways the sign turns round: a notch to the
    // right gives -120.
    Case const cases[] = {
        { "one notch down", { wheel(0, -1) }, 1.0f, { 0, -120 } },
        { "two notches up in one frame", { wheel(0, 1), wheel(0, 1) }, 1.0f, { 0, 240 } },
        { "a notch right moves the content left", { wheel(1, 0) }, 1.0f, { -120, 0 } },
        { "flipped by the system", { wheel(0, 1, true) }, 1.0f, { 0, -120 } },
        { "a touchpad's few pixels", { wheel(0, 0.35f), wheel(0, -0.05f) }, 1.0f, { 0, 3 } },
        { "on a screen of two pixels a point", { wheel(0, 0.4f) }, 0.5f, { 0, 2 } },
    };
    for (Case const& c : cases) {
        gui::platform::sdl::EventTranslator translate;
        translate.points_per_window_unit = c.points_per_window_unit;
        RawInput raw;
        for (SDL_Event const& e : c.events)
            translate.translate(e, raw);
        Context ctx;
        ctx.run(std::move(raw), [&](Context& frame) {
            // The whole distance has to be there in the one frame that got the events. The
            // tolerance covers rounding in sums of fractions.
            gui::Vec2 const scrolled = frame.input().smooth_scroll_delta;
            EXPECT_NEAR(scrolled.x, c.scrolled.x, 1e-3f) << c.name;
            EXPECT_NEAR(scrolled.y, c.scrolled.y, 1e-3f) << c.name;
        });
    }
}

TEST(Context, LayersPaintByOrderThenByPlaceOnTop)
{
    Context ctx;
    // Draws in a mixed order on purpose, and the gray value tells which call made a shape. The
    // same closure runs twice, so a change in the result comes from the context alone.
    auto frame = [&] {
        return ctx.run(RawInput {}, [](Context& c) {
            auto fill = [&](LayerId l, std::uint8_t v) {
                c.layer_painter(l).rect_filled({ { 0, 0 }, { 10, 10 } }, {}, Color32::from_gray(v));
            };
            fill(layer(gui::Order::Tooltip, 9), 4);
            fill(layer(gui::Order::Foreground, 7), 3);
            fill(layer(gui::Order::Background, 1), 1);
            fill(layer(gui::Order::Foreground, 8), 2);
            fill(layer(gui::Order::Background, 1), 0);
        });
    };
    auto grays = [](gui::FullOutput const& out) {
        std::vector<int> v;
        for (const auto& s : out.shapes)
            v.push_back(std::get<gui::shape::RectShape>(s.shape.value).fill.r);
        return v;
    };
    auto out = frame();
    // Background comes first with its two shapes in the order drawn, 1 then 0. The two foreground
    // layers follow in the order they first appeared, 3 then 2, and the tooltip comes last
    // although it was drawn first.
    EXPECT_EQ(grays(out), (std::vector<int> { 1, 0, 3, 2, 4 }));
    // The five shapes fall into four layers, since the two background fills share one. Each layer
    // is a half-open range into the shapes: the background covers 0 up to but not including 2, and
    // the tooltip starts at 4.
    ASSERT_EQ(out.layers.size(), 4u);
    EXPECT_EQ(out.layers[0].layer, layer(gui::Order::Background, 1));
    EXPECT_EQ(out.layers[0].begin, 0u);
    EXPECT_EQ(out.layers[0].end, 2u);
    EXPECT_EQ(out.layers[3].begin, 4u);
    // The new place is kept by the context and shows in the next frame, where the foreground
    // shapes change from 3, 2 to 2, 3.
    ctx.move_to_top(layer(gui::Order::Foreground, 7));
    EXPECT_EQ(grays(frame()), (std::vector<int> { 1, 0, 2, 3, 4 }));
}

TEST(Context, ASecondPassRunsWhenAskedAndOnlyItsShapesAreKept)
{
    struct Case {
        int discard_in_passes; // ask for another pass in the first N passes
        std::uint32_t passes;
        double repaint;
    };
    // The last row would ask in five passes but gets two. The request still open then becomes a
    // repaint delay of 0, so the layout gets another chance in the next frame.
    Case cases[] = { { 0, 1, gui::output::NO_REPAINT }, { 1, 2, gui::output::NO_REPAINT }, { 5, 2, 0.0 } };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.discard_in_passes);
        Context ctx;
        int runs = 0;
        auto out = ctx.run(RawInput {}, [&](Context& x) {
            ++runs;
            // The radius is the number of the pass, so the one shape left in the output tells
            // which pass it came from.
            x.layer_painter(LayerId::background()).circle_filled({ 5, 5 }, static_cast<float>(runs), Color32::RED);
            x.send_viewport_cmd(command::Title { "pass " + std::to_string(runs) });
            if (runs <= c.discard_in_passes)
                x.request_discard("layout changed");
        });
        EXPECT_EQ(runs, static_cast<int>(c.passes));
        EXPECT_EQ(out.passes, c.passes);
        ASSERT_EQ(out.shapes.size(), 1u);
        EXPECT_EQ(std::get<gui::shape::CircleShape>(out.shapes[0].shape.value).radius, static_cast<float>(runs));
        EXPECT_EQ(out.viewport_commands.size(), c.passes); // requests of every pass are kept
        EXPECT_EQ(out.repaint_delay, c.repaint);
        EXPECT_EQ(ctx.cumulative_pass_nr(), c.passes);
    }
}

TEST(Context, PlatformRequestsReachTheOutput)
{
    Context ctx;
    auto out = ctx.run(RawInput {}, [](Context& c) {
        c.request_repaint_after(0.5);
        c.request_repaint_after(0.2);
        c.request_repaint_after(3.0);
        c.set_cursor_icon(gui::CursorIcon::Text);
        c.copy_text("copied");
        c.set_ime_output({ { { 1, 2 }, { 3, 4 } }, { { 2, 2 }, { 3, 4 } } });
        c.send_viewport_cmd(command::Maximized { true });
        c.send_viewport_cmd(command::Screenshot { 42 });
    });
    // The soonest request wins, whatever the order of the calls: out of 0.5, 0.2 and 3.0 it is
    // 0.2.
    EXPECT_DOUBLE_EQ(out.repaint_delay, 0.2);
    EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::Text);
    EXPECT_EQ(out.platform_output.copied_text, "copied");
    ASSERT_TRUE(out.platform_output.ime);
    // The two rectangles given start at x = 1 and x = 2, so the value 2 shows that they were not
    // exchanged.
    EXPECT_EQ(out.platform_output.ime->cursor_rect.min.x, 2);
    ASSERT_EQ(out.viewport_commands.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<command::Maximized>(out.viewport_commands[0]));
    EXPECT_EQ(std::get<command::Screenshot>(out.viewport_commands[1]).user_data, 42u);

    // The next frame starts clean: nothing is requested twice.
    auto next = ctx.run(RawInput {}, [](Context& c) { c.request_repaint(); });
    EXPECT_EQ(next.repaint_delay, 0.0);
    EXPECT_EQ(next.platform_output.cursor_icon, gui::CursorIcon::Default);
    EXPECT_FALSE(next.platform_output.copied_text);
    EXPECT_FALSE(next.platform_output.ime);
    EXPECT_TRUE(next.viewport_commands.empty());
}

TEST(Context, RepaintRequestsKeepTheirCallSitesForOneFrame)
{
    Context ctx;
    std::uint32_t first_line = 0;
    std::uint32_t loop_line = 0;
    (void)ctx.run(RawInput {}, [&](Context& c) {
        // The number recorded is that of the line directly below, where the request is made.
        // Nothing may be put between the two, not even a comment, or the expected line no longer
        // matches.
        first_line = std::source_location::current().line() + 1;
        c.request_repaint();
        for (int i = 0; i < 3; ++i) {
            // The same pairing as above: the request must stay on the very next line.
            loop_line = std::source_location::current().line() + 1;
            c.request_repaint_after(1.0);
        }
        // Two call sites on lines of their own, taking turns.
        for (std::size_t i = 0; i < 2 * gui::context::REPAINT_CAUSES_MAX; ++i) {
            // Each request here comes from another line than the one before it, and there are
            // twice as many as the list of causes may hold. The two calls must stay on separate
            // lines, or they would count as one place.
            if (i % 2)
                c.request_repaint_after(1.0);
            else
                c.request_repaint();
        }
    });
    auto const& causes = ctx.repaint_causes();
    // Stops the test before the first two entries are read, should the list be shorter.
    ASSERT_GE(causes.size(), 2u);
    // The caller's own line, not the toolkit's forwarding; a loop asking
    // again and again is one cause; a storm of requests stays bounded.
    EXPECT_EQ(causes[0].line(), first_line);
    EXPECT_EQ(causes[1].line(), loop_line);
    EXPECT_TRUE(std::string_view(causes[0].file_name()).ends_with("context_test.cpp")) << causes[0].file_name();
    EXPECT_EQ(causes.size(), gui::context::REPAINT_CAUSES_MAX);

    (void)ctx.run(RawInput {}, [](Context&) {});
    EXPECT_TRUE(ctx.repaint_causes().empty());
}

// Writes the hook calls into one list in the order they happen, so a single comparison checks both
// the order and the number of calls.
class Recorder : public gui::Plugin {
public:
    std::vector<std::string> calls;
    char const* debug_name() const override { return "recorder"; }
    void setup(Context&) override { calls.push_back("setup"); }
    void on_begin_pass(Context&) override { calls.push_back("begin"); }
    void on_end_pass(Context&) override { calls.push_back("end"); }
    void input_hook(RawInput& raw) override
    {
        calls.push_back("input");
        // Placed in front of what was typed, so the frame must read "from hook" before "typed".
        // The hook gets the input by reference, and this changes what the frame itself sees.
        raw.events.insert(raw.events.begin(), gui::input::TextEvent { "from hook" });
    }
    // Adds the number of shapes to the entry, which shows that the drawing was already in the
    // output when the hook ran.
    void output_hook(gui::FullOutput& out) override { calls.push_back("output " + std::to_string(out.shapes.size())); }
};

TEST(Context, PluginHooksRunInOrderAndTheInputHookEditsTheInput)
{
    Context ctx;
    // Held by the test as well as given to the context, so the recorded calls can be read once the
    // frame is over.
    auto rec = std::make_shared<Recorder>();
    ctx.add_plugin(rec);
    RawInput raw;
    raw.events.push_back(gui::input::TextEvent { "typed" });
    std::vector<std::string> texts;
    ctx.run(std::move(raw), [&](Context& c) {
        for (const auto& e : c.input().events())
            texts.push_back(std::get<gui::input::TextEvent>(e).text);
        c.layer_painter(LayerId::background()).circle_filled({ 1, 1 }, 1, Color32::RED);
    });
    EXPECT_EQ(texts, (std::vector<std::string> { "from hook", "typed" }));
    EXPECT_EQ(rec->calls, (std::vector<std::string> { "setup", "input", "begin", "end", "output 1" }));
}

TEST(Context, InputStateFollowsTheEvents)
{
    Context ctx;
    RawInput raw;
    raw.screen_rect = Rect { { 0, 0 }, { 300, 200 } };
    raw.viewport.native_pixels_per_point = 2.0f;
    raw.time = 3.5;
    // The press sets the pointer at (10, 20) and the move takes it to (15, 25), so the delta is
    // (5, 5): the first known position does not count as movement. The two zoom factors multiply
    // to 1.25 * 2.0 = 2.5.
    raw.events = {
        gui::input::KeyEvent { gui::Key::A, true, false, {} },
        gui::input::PointerButtonEvent { { 10, 20 }, gui::PointerButton::Primary, true, {} },
        gui::input::PointerMovedEvent { { 15, 25 } },
        gui::input::MouseWheelEvent { gui::input::MouseWheelUnit::Line, { 0, 2 }, {} },
        gui::input::ZoomEvent { 1.25f },
        gui::input::ZoomEvent { 2.0f },
    };
    ctx.run(std::move(raw), [](Context& c) {
        const auto& in = c.input();
        EXPECT_EQ(c.pixels_per_point(), 2.0f);
        EXPECT_EQ(c.screen_rect().max.x, 300);
        EXPECT_EQ(in.time, 3.5);
        EXPECT_TRUE(in.key_down(gui::Key::A));
        EXPECT_TRUE(in.key_pressed(gui::Key::A));
        EXPECT_TRUE(in.button_pressed(gui::PointerButton::Primary));
        EXPECT_TRUE(in.button_down(gui::PointerButton::Primary));
        EXPECT_EQ(in.pointer.latest_pos, (gui::Pos2 { 15, 25 }));
        EXPECT_EQ(in.pointer.delta, (gui::Vec2 { 5, 5 }));
        EXPECT_GT(in.smooth_scroll_delta.y, 0.0f);
        EXPECT_FLOAT_EQ(in.zoom_delta, 2.5f);
    });
    // Held state carries over; per-frame state does not; losing focus releases keys.
    RawInput next;
    // No release of the key is sent; losing the focus must do it. The mouse button gets no release
    // either and stays down.
    next.events = { gui::input::WindowFocusedEvent { false } };
    ctx.run(std::move(next), [](Context& c) {
        const auto& in = c.input();
        // The second input gives no scale, so the one from the first frame stays in force.
        EXPECT_EQ(c.pixels_per_point(), 2.0f);
        EXPECT_FALSE(in.key_pressed(gui::Key::A));
        EXPECT_FALSE(in.key_down(gui::Key::A));
        EXPECT_TRUE(in.button_down(gui::PointerButton::Primary));
        EXPECT_FALSE(in.button_pressed(gui::PointerButton::Primary));
        // Zoom is a factor, so 1 and not 0 is its value in a frame without zooming.
        EXPECT_EQ(in.zoom_delta, 1.0f);
    });
}

TEST(Context, TexturesAreManagedByIdAndCappedAt2048)
{
    struct Case {
        std::optional<std::size_t> platform_limit;
        std::size_t image_side;
        std::size_t expected_side;
    };
    // The side allowed is the smaller of 2048 and the platform's limit, if one is given: a
    // platform allowing 4096 still gets 2048, and one allowing 1024 gets 1024. A smaller image
    // keeps its size.
    Case cases[]
        = { { std::nullopt, 4096, 2048 }, { 4096, 4096, 2048 }, { 1024, 3000, 1024 }, { std::nullopt, 300, 300 } };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.image_side);
        gui::headless::Headless h({ 100, 100 });
        RawInput raw;
        raw.max_texture_side = c.platform_limit;
        gui::TextureId id;
        h.run(std::move(raw),
            [&](Context& ctx) { id = ctx.load_texture("big", gui::ColorImage(c.image_side, 8, Color32::RED)); });
        gui::ColorImage const* stored = h.textures().get(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->width(), c.expected_side);
        // The height shrinks in the same proportion, rounded down: 8 * 2048 / 4096 = 4, and 8 *
        // 1024 / 3000 = 2. The image that fits keeps its 8.
        EXPECT_EQ(stored->height(), 8 * c.expected_side / c.image_side);
        EXPECT_EQ(stored->at(0, 0), Color32::RED);
    }

    gui::headless::Headless h({ 100, 100 });
    gui::TextureId id;
    h.run(RawInput {}, [&](Context& ctx) { id = ctx.load_texture("pic", gui::ColorImage(8, 8, Color32::RED)); });
    EXPECT_TRUE(h.textures().get(gui::texture::DEFAULT_TEXTURE)); // the atlas stand-in with its white texel
    h.run(RawInput {}, [&](Context& ctx) {
        // The picture is 8 by 8. A patch of 2 by 2 at (6, 6) ends exactly at its corner and is
        // taken; at (7, 7) it would reach one past the edge and is refused whole, as is a patch
        // for an id that does not exist.
        EXPECT_TRUE(ctx.tex_manager().set_part(id, { 6, 6 }, gui::ColorImage(2, 2, Color32::BLUE)));
        EXPECT_FALSE(ctx.tex_manager().set_part(id, { 7, 7 }, gui::ColorImage(2, 2, Color32::BLUE)));
        EXPECT_FALSE(ctx.tex_manager().set_part(gui::TextureId::managed(99), { 0, 0 }, gui::ColorImage(1, 1)));
    });
    // Three patches were tried and one was taken, so the refused ones must leave nothing to
    // upload.
    EXPECT_EQ(h.output().textures_delta.set.size(), 1u);
    EXPECT_EQ(h.textures().get(id)->at(7, 7), Color32::BLUE);
    EXPECT_EQ(h.textures().get(id)->at(5, 5), Color32::RED);
    // Freeing goes out with the frame's texture changes, and the store acts on it: after this run
    // the id finds nothing.
    h.run(RawInput {}, [&](Context& ctx) { ctx.tex_manager().free(id); });
    EXPECT_EQ(h.output().textures_delta.free.size(), 1u);
    EXPECT_FALSE(h.textures().get(id));
}

TEST(Context, PainterClipsAndFades)
{
    Context ctx;
    auto out = ctx.run(RawInput {}, [](Context& c) {
        gui::Painter p = c.layer_painter(LayerId::background()).with_clip_rect({ { 10, 10 }, { 50, 50 } });
        // A clip narrows the one it is made from and cannot widen it: (10, 10) to (50, 50) with
        // (40, 0) to (100, 45) leaves (40, 10) to (50, 45).
        gui::Painter inner = p.with_clip_rect({ { 40, 0 }, { 100, 45 } });
        inner.set_opacity(0.5f);
        inner.rect({ { 0, 0 }, { 5, 5 } }, {}, Color32::from_rgb(200, 100, 50), { 1, Color32::WHITE });
        p.circle_filled({ 1, 1 }, 1, Color32::RED);
        // An opacity that is not a number is ignored, and the earlier 0.5 stays.
        inner.set_opacity(std::nanf(""));
        EXPECT_EQ(inner.opacity(), 0.5f);
    });
    // Both shapes lie outside their clip rectangles and are still in the output: the painter
    // records the clip and does not drop the shape.
    ASSERT_EQ(out.shapes.size(), 2u);
    EXPECT_EQ(out.shapes[0].clip_rect, (Rect { { 40, 10 }, { 50, 45 } }));
    auto const& r = std::get<gui::shape::RectShape>(out.shapes[0].shape.value);
    // Colours are premultiplied, so fading halves each channel together with alpha: (200, 100, 50,
    // 255) becomes (100, 50, 25, 128).
    EXPECT_EQ(r.fill, Color32::from_rgba_premultiplied(100, 50, 25, 128));
    EXPECT_EQ(r.stroke.color, Color32::from_rgba_premultiplied(128, 128, 128, 128));
    EXPECT_EQ(out.shapes[1].shape.texture_id(), gui::texture::DEFAULT_TEXTURE);
}

TEST(Context, OtherThreadsAskForFramesThroughTheRepaintSignal)
{
    gui::headless::Headless h({ 32, 32 });
    auto signal = h.ctx().repaint_signal();
    std::thread::id woken_on;
    int wakes = 0;
    // Runs on the thread that calls request and writes to the test's own variables. These need no
    // lock because that thread is joined before they are read.
    signal->set_waker([&] {
        woken_on = std::this_thread::get_id();
        ++wakes;
    });
    auto idle = [](Context&) {};

    // Asked between frames: the next frame is the one asked for.
    std::thread worker([&] { signal->request(); });
    // The join has to come before the checks, so that the waker's writes are finished and visible
    // here.
    worker.join();
    EXPECT_EQ(wakes, 1);
    EXPECT_NE(woken_on, std::this_thread::get_id()) << "the waker runs on the asking thread";
    EXPECT_TRUE(signal->pending());
    // A request made before the frame is met by the frame itself: the flag is cleared and no
    // further frame is asked for.
    EXPECT_EQ(h.run(RawInput {}, idle).repaint_delay, gui::output::NO_REPAINT);
    EXPECT_FALSE(signal->pending());

    // Asked while a frame runs: that frame may have missed the change, so
    // another follows at once.
    EXPECT_EQ(h.run(RawInput {}, [&](Context&) { std::thread([&] { signal->request(); }).join(); }).repaint_delay, 0.0);
    // The frame that followed has answered the request, so the chain ends here and does not go on
    // asking for frames.
    EXPECT_EQ(h.run(RawInput {}, idle).repaint_delay, gui::output::NO_REPAINT);

    // Without a waker the request is only a flag.
    signal->set_waker({});
    signal->request();
    // One wake for the request between frames and one for the request during a frame; the third
    // found no waker and added none.
    EXPECT_EQ(wakes, 2);
    EXPECT_TRUE(signal->pending());
}

TEST(Headless, FramesAndScreenshotsAreDeterministic)
{
    auto ui = [](Context& c) {
        auto p = c.layer_painter(LayerId::background());
        // Movement comes from the frame's own time, not from a real clock, so two recordings draw
        // the same pictures.
        double t = c.input().time;
        p.rect_filled({ { 4, 4 }, { 40, 30 } }, CornerRadius { 0, 3, 6, 9 }, Color32::from_rgb(70, 110, 220));
        p.circle_filled({ 30 + static_cast<float>(t) * 60, 30 }, 12, Color32::from_rgba_unmultiplied(220, 60, 60, 128));
        p.shadow({ { 10, 40 }, { 50, 55 } }, CornerRadius::same(4),
            { { 0, 2 }, 8, 0, Color32::from_rgba_unmultiplied(0, 0, 0, 100) });
        // Asks once, in one frame out of the four. The number 7 comes back with the image and ties
        // the answer to the request.
        if (c.frame_nr() == 2)
            c.send_viewport_cmd(command::Screenshot { 7 });
    };
    auto record = [&](float ppp) {
        gui::headless::Headless h({ 64, 64 }, ppp);
        std::shared_ptr<const gui::ColorImage> shot;
        // The image arrives as an input event of a later frame, so frames must follow the one that
        // asked. If none arrived, the result would be null and the caller's check would fail.
        for (int frame = 0; frame < 4; ++frame) {
            h.run(RawInput {}, [&](Context& c) {
                for (const auto& e : c.input().events())
                    if (auto* s = std::get_if<gui::input::ScreenshotEvent>(&e)) {
                        EXPECT_EQ(s->user_data, 7u);
                        shot = s->image;
                    }
                ui(c);
            });
        }
        return shot;
    };
    for (float ppp : { 1.0f, 2.0f }) {
        auto a = record(ppp);
        auto b = record(ppp);
        ASSERT_TRUE(a && b);
        // The size is in pixels: 64 points are 64 pixels at scale 1 and 128 at scale 2.
        EXPECT_EQ(a->width(), static_cast<std::size_t>(64 * ppp));
        EXPECT_EQ(a->pixels, b->pixels);
        // The screenshot shows the frame that asked: the circle at t = 1/60 s.
        EXPECT_EQ(a->at(static_cast<std::size_t>(31 * ppp), static_cast<std::size_t>(30 * ppp)).a, 128);
    }
}

} // namespace context_tests
