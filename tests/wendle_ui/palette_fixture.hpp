#pragma once
// A small vault for the palette: a tree of notes with titles, tags and
// colours in the index, a search corpus, commands, and the sources that
// bind them for `palette::show` and the row builders.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "wendle_core/search/corpus.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/palette.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace palette_test {

namespace fs = std::filesystem;
using wendle_core::vault::Node;
using wendle_core::vault::NoteMeta;

inline Node note(fs::path const& path)
{
    return Node { wendle_core::vault::shown_as(path, path.filename().string()), path, std::nullopt };
}

inline Node folder(fs::path const& path, std::vector<Node> children)
{
    return Node { path.filename().string(), path, std::move(children) };
}

struct NoteFacts {
    std::optional<std::string> title;
    std::vector<std::string> tags;
    std::optional<std::string> color;
};

struct Vault {
    fs::path root { "/v" };
    std::vector<Node> tree;
    wendle_core::vault::NoteIndex index;
    wendle_core::search::Corpus corpus;
    std::vector<wendle_ui::commands::PaletteCommand> commands;
    std::vector<std::string> recent_commands;
    std::vector<fs::path> recent_files;
    std::uint64_t generation = 1;
    bool reading = false;
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };

    /// Files the note's facts in the index.
    void facts(fs::path const& path, NoteFacts f)
    {
        NoteMeta meta;
        meta.title = std::move(f.title);
        meta.tags = std::move(f.tags);
        meta.color = std::move(f.color);
        index.put(path, std::move(meta));
    }

    wendle_ui::palette::Sources sources() const
    {
        return wendle_ui::palette::Sources { tree, index, commands, recent_commands, recent_files, corpus, kit, &root,
            generation, reading };
    }
};

inline fs::path at(std::string const& rel)
{
    return fs::path("/v") / rel;
}

/// Thirty notes: three in "work" (one titled "plan", one "Weekly sync"),
/// ten "Plän" notes in "trips", a Greek name, and filler, with tags "work",
/// "work/plan" and "home" and a few colours.
inline void fill(Vault& v)
{
    std::vector<Node> work { note(at("work/budget.md")), note(at("work/meeting notes.md")),
        note(at("work/plan-2024.md")) };
    std::vector<Node> trips;
    for (int i = 1; i <= 10; ++i)
        trips.push_back(note(at("trips/Plän " + std::to_string(i) + ".md")));
    std::vector<Node> top { note(at("inbox.md")), note(at("ΟΔΟΣ.md")) };
    for (int i = 1; i <= 15; ++i)
        top.push_back(note(at("filler " + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".md")));
    v.tree.push_back(folder(at("trips"), std::move(trips)));
    v.tree.push_back(folder(at("work"), std::move(work)));
    for (Node& n : top)
        v.tree.push_back(std::move(n));

    v.facts(at("work/budget.md"), { std::nullopt, { "work", "work/plan", "money" }, "red" });
    v.facts(at("work/meeting notes.md"), { "Weekly sync", { "work" }, "#00ff00" });
    v.facts(at("work/plan-2024.md"), { "plan", { "work/plan" }, "no colour" });
    v.facts(at("inbox.md"), { "Inbox", { "home" }, std::nullopt });
}

inline std::vector<Node const*> all_notes(Vault const& v)
{
    return wendle_core::vault::notes(v.tree);
}

} // namespace palette_test
