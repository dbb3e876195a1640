#pragma once
// The Keybindings page: every command's shortcut, to see, record, clear and reset.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_ui/commands.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

class Keybindings final : public Page {
public:
    std::string_view id() const override { return "keybindings"; }
    std::string_view title() const override { return "Keybindings"; }
    icons::Icon icon() const override { return icons::Icon::Keyboard; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
    /// While a shortcut is recorded Escape is one more key to it.
    bool wants_keys() const override { return m_capturing.has_value(); }
    /// While recording, takes every key, text and clipboard event out of the
    /// frame and keeps its first real key press for the next `show`.
    std::optional<Action> capture(gui::Context& ctx) override;
    void leave() override;

    /// Applies a recorded press, then draws the page.
    void keybindings(
        gui::ui::Ui& ui, settings::Settings& settings, SettingsEnv const& env, std::vector<Action>& actions);

    std::string const& filter() const { return m_filter; }
    /// The id of the command being recorded.
    std::optional<std::string> const& capturing() const { return m_capturing; }
    std::optional<std::string> const& message() const { return m_message; }

private:
    /// What a row shows besides its title; worked out once it comes into
    /// view, and kept until the list is made again.
    struct RowText {
        bool overridden = false;
        std::optional<keymap::Shortcut> now;
        std::optional<std::string> taken;
    };
    /// The commands that match the filter, grouped by category: indices into
    /// the registry's specs, made again only when the filter, the specs or the
    /// keymap change, so a frame costs only the rows in view.
    struct Listing {
        std::string needle;
        commands::CommandRegistry const* registry = nullptr;
        std::uint64_t changes = 0;
        std::size_t count = 0;
        keymap::Keymap keys;
        bool made = false;
        std::vector<std::pair<std::size_t, std::vector<std::size_t>>> groups;
        std::vector<std::optional<RowText>> rows;
    };
    void list(commands::CommandRegistry const& registry, keymap::Keymap const& keys, std::string needle);
    RowText const& row_text(commands::CommandRegistry const& registry, keymap::Keymap const& keys, std::size_t spec);

    Listing m_listing;
    std::string m_filter;
    std::optional<std::string> m_capturing;
    std::optional<std::string> m_message;
    std::optional<std::pair<gui::Key, gui::Modifiers>> m_chord;
};

/// What the keycap of the row being recorded reads with `held` down:
/// "Press keys…", else the held modifiers and "+…".
std::string recording_prompt(gui::Modifiers held);

} // namespace wendle_ui::settings_page
