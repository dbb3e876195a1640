/*
 * Builds the text part of an accessibility tree and answers lookups in it. make_text_run decodes
 * the UTF-8 text for byte lengths, fits the given left edges to them and gets the word indices
 * from word_starts, so its per-character arrays end up equally long. Word starts are character
 * indices, not byte offsets. Nothing is kept between calls.
 */
#include "gui/accessibility.hpp"

#include <algorithm>

#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

namespace gui::accessibility {

// The switch has no default, so a compiler can warn about a role left out. The return after it
// covers a value outside the enum.
char const* role_name(Role role)
{
    switch (role) {
    case Role::Unknown:
        return "unknown";
    case Role::Window:
        return "window";
    case Role::Group:
        return "group";
    case Role::Label:
        return "label";
    case Role::Button:
        return "button";
    case Role::CheckBox:
        return "check box";
    case Role::Switch:
        return "switch";
    case Role::RadioButton:
        return "radio button";
    case Role::ComboBox:
        return "combo box";
    case Role::Slider:
        return "slider";
    case Role::SpinButton:
        return "spin button";
    case Role::TextInput:
        return "text input";
    case Role::MultilineTextInput:
        return "multiline text input";
    case Role::Link:
        return "link";
    case Role::Image:
        return "image";
    case Role::List:
        return "list";
    case Role::ListItem:
        return "list item";
    case Role::Tab:
        return "tab";
    case Role::TabList:
        return "tab list";
    case Role::Tree:
        return "tree";
    case Role::TreeItem:
        return "tree item";
    case Role::Menu:
        return "menu";
    case Role::MenuItem:
        return "menu item";
    case Role::Dialog:
        return "dialog";
    case Role::Tooltip:
        return "tooltip";
    case Role::ScrollView:
        return "scroll view";
    case Role::ProgressIndicator:
        return "progress indicator";
    case Role::Heading:
        return "heading";
    case Role::Document:
        return "document";
    case Role::Splitter:
        return "splitter";
    case Role::ListBoxOption:
        return "list box option";
    case Role::TextRun:
        return "text run";
    }
    return "unknown";
}

// Two counters run side by side: `at` moves by bytes, `index` by decoded characters. "go 42" gives
// 0 and 3. The state starts outside a word, so a leading letter counts as a start.
std::vector<std::uint32_t> word_starts(std::string_view text)
{
    namespace utf8 = wendle_shared::utf8;
    std::vector<std::uint32_t> starts;
    bool in_word = false;
    std::uint32_t index = 0;
    for (std::size_t at = 0; at < text.size(); ++index) {
        auto d = utf8::decode(text, at);
        bool word_char = wendle_shared::unicode::is_alphanumeric(d.code_point);
        if (word_char && !in_word)
            starts.push_back(index);
        in_word = word_char;
        at += d.length;
    }
    return starts;
}

TextRun make_text_run(std::string_view text, Rect bounds, std::vector<float> positions)
{
    namespace utf8 = wendle_shared::utf8;
    TextRun run;
    run.text = std::string(text);
    run.bounds = bounds;
    for (std::size_t at = 0; at < text.size();) {
        auto d = utf8::decode(text, at);
        run.character_lengths.push_back(static_cast<std::uint8_t>(d.length));
        at += d.length;
    }
    // Positions the caller could not give (fewer than characters) repeat the last edge.
    positions.resize(run.character_lengths.size(), positions.empty() ? 0.0f : positions.back());
    // The resize also cuts edges beyond the last character, so positions and lengths match one to
    // one from here on.
    run.character_positions = std::move(positions);
    run.character_widths.resize(run.character_positions.size());
    for (std::size_t i = 0; i < run.character_positions.size(); ++i) {
        // In a box 30 wide, three characters given the edges 0 and 12 get 0, 12, 12 and the widths
        // 12, 0, 18. An edge left of the one before it gives width 0 rather than a negative one.
        float next = i + 1 < run.character_positions.size() ? run.character_positions[i + 1] : bounds.width();
        run.character_widths[i] = std::max(0.0f, next - run.character_positions[i]);
    }
    run.word_starts = word_starts(text);
    return run;
}

// Scans in order, so the first of two nodes with one id wins. The pointer leads into `nodes` and
// holds only until that vector changes.
Node const* Tree::find(NodeId id) const
{
    auto it = std::find_if(nodes.begin(), nodes.end(), [id](Node const& n) { return n.id == id; });
    return it == nodes.end() ? nullptr : &*it;
}

} // namespace gui::accessibility
