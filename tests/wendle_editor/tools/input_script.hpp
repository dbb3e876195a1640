#pragma once
// Keyboard and input-method events pushed into SDL's own queue, as a user's
// fast typing or an input method would put them there, and a plain model of
// what they must do to the note.

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "gui/context.hpp"
#include "wendle_editor/editor.hpp"

namespace editor_preview {

/// The note as a list of code points and a caret: what typing, Backspace,
/// Enter, Left and Right do to plain text without markdown in it.
struct Model {
    std::u32string text;
    std::size_t caret = 0;

    void type(std::u32string const& s)
    {
        text.insert(caret, s);
        caret += s.size();
    }
    void backspace()
    {
        if (caret == 0)
            return;
        text.erase(caret - 1, 1);
        --caret;
    }
    void left() { caret -= caret > 0 ? 1 : 0; }
    void right() { caret += caret < text.size() ? 1 : 0; }
};

inline std::string utf8(std::u32string const& s)
{
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline void push_text(char const* text)
{
    SDL_Event e {};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
}

inline void push_editing(char const* text)
{
    SDL_Event e {};
    e.type = SDL_TEXTEDITING;
    std::snprintf(e.edit.text, sizeof e.edit.text, "%s", text);
    SDL_PushEvent(&e);
}

/// The long form: SDL hands the text over, and the translator frees it.
inline void push_editing_ext(char const* text)
{
    SDL_Event e {};
    e.type = SDL_TEXTEDITING_EXT;
    e.editExt.text = SDL_strdup(text);
    SDL_PushEvent(&e);
}

inline void push_key(SDL_Keycode key, bool down, bool repeat = false)
{
    SDL_Event e {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
}

inline void push_motion(gui::Pos2 at)
{
    SDL_Event e {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Sint32>(at.x);
    e.motion.y = static_cast<Sint32>(at.y);
    SDL_PushEvent(&e);
}

inline void push_button(gui::Pos2 at, bool down, Uint8 button = SDL_BUTTON_LEFT)
{
    SDL_Event e {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(at.x);
    e.button.y = static_cast<Sint32>(at.y);
    SDL_PushEvent(&e);
}

/// A press and release where the pointer moved to.
inline void push_click(gui::Pos2 at, Uint8 button = SDL_BUTTON_LEFT)
{
    push_motion(at);
    push_button(at, true, button);
    push_button(at, false, button);
}

/// Pushes `count` events of fast typing and applies them to `model`; gives
/// how many of them are presses or text, the events the editor acts on.
inline std::size_t push_typing(std::size_t count, Model& model)
{
    static char const* const TEXTS[] = { "a", "k", "\xc3\xa9", "\xf0\x9f\x98\x80", "z" };
    static std::u32string const CODES[] = { U"a", U"k", U"\u00e9", U"\U0001F600", U"z" };
    std::uint32_t seed = 0x5eed;
    std::size_t acting = 0;
    for (std::size_t pushed = 0; pushed < count;) {
        seed = seed * 1664525u + 1013904223u;
        std::uint32_t const pick = (seed >> 16) % 12;
        if (pick < 6) {
            std::size_t const which = pick % 5;
            push_text(TEXTS[which]);
            model.type(CODES[which]);
            ++pushed;
            ++acting;
            continue;
        }
        SDL_Keycode const keys[] = { SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_RETURN, SDLK_LEFT, SDLK_RIGHT, SDLK_LEFT };
        SDL_Keycode const key = keys[pick - 6];
        // A held key repeats: the second press is a repeat, as SDL sends it.
        int const presses = pick == 7 ? 2 : 1;
        for (int i = 0; i < presses; ++i) {
            push_key(key, true, i > 0);
            ++acting;
            if (key == SDLK_BACKSPACE)
                model.backspace();
            else if (key == SDLK_RETURN)
                model.type(U"\n");
            else if (key == SDLK_LEFT)
                model.left();
            else
                model.right();
        }
        push_key(key, false);
        pushed += presses + 1;
    }
    return acting;
}

/// Key presses and texts of this frame's input.
inline std::size_t acting_events(gui::Context const& ctx)
{
    std::size_t n = 0;
    for (gui::Event const& e : ctx.input().events()) {
        if (auto const* k = std::get_if<gui::input::KeyEvent>(&e))
            n += k->pressed ? 1 : 0;
        else if (std::holds_alternative<gui::input::TextEvent>(e))
            ++n;
    }
    return n;
}

} // namespace editor_preview
