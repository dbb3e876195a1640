#pragma once

// Typing kept beside the vault until it is saved (app/kept_typing.cpp): each
// open note's document hands every change it takes to the vault's keeper
// (or, for a note opened from outside the vault, to the keeper of such
// notes), whose thread appends it to the note's journal at once, so whatever
// was typed survives the process being killed however the saves are spaced.
// The next start puts it back into the note, or beside it when the note
// changed meanwhile.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"
#include "wendle_core/document/document.hpp"

namespace wendle_app::app {

/// A note tab's journal: hears the document's changes and hands them over.
class KeptTyping final : public wendle_core::document::Listener {
public:
    KeptTyping(std::shared_ptr<wendle_core::typing::keeper::Keeper> keeper, std::string place);
    void applying(rope::Rope const& before, std::vector<wendle_core::document::Change> const& changes,
        std::uint64_t edits) override;

    std::shared_ptr<wendle_core::typing::keeper::Keeper> keeper;
    std::string id;
    /// The note's place as the keeper last heard it: in the vault, or its
    /// full path for a note outside it.
    std::string place;
    /// The edit count last told to be on the disk.
    std::uint64_t durable = 0;

private:
    /// The journal was given its first text.
    bool m_begun = false;
};

struct Steps::KeptTypingSteps {
    /// After a vault opened and its tabs came back: its keeper, the typing a
    /// crash left put back, and every open note's journal.
    static void enter(WendleApp& app);
    /// The vault's tabs are gone: its keeper writes what it was handed and stops.
    static void leave(WendleApp& app);
    /// Gives the tab a journal when its note is one typing is kept for: a
    /// writable note of a vault in a folder or an encrypted file, or one
    /// opened from outside the vault.
    static void keep(WendleApp& app, Tab& tab);
    /// The frame's look: journals for tabs that lack one, notes moved, and
    /// notes whose file now holds their text.
    static void upkeep(WendleApp& app);
    /// The tab's text at its present edit count goes to a save. The save
    /// calls what this gives (when it gives anything) before it writes the
    /// note's file: it waits until the journal names the text saved.
    static std::function<void()> saving(WendleApp& app, Tab const& tab);
    /// The tab's file holds its text at `edits` (a folder vault's save).
    static void written(WendleApp& app, Tab& tab, std::uint64_t edits);
    /// An encrypted vault was sealed: what its tabs saved is on the disk.
    static void sealed(WendleApp& app);
    /// The tab goes with nothing of it left to keep.
    static void closed(WendleApp& app, Tab& tab);
    /// The typing the last run left in journals, put back.
    static void recover(WendleApp& app);
    /// The vault is left: the toasts that told of its typing put back go
    /// from the screen (the notices panel keeps them).
    static void left(WendleApp& app);
    /// Tells of the typing put back in a note of the vault.
    static void tell(WendleApp& app, wendle_ui::notices::Kind kind, std::string title, std::string text);
};
using KeptTypingSteps = Steps::KeptTypingSteps;

} // namespace wendle_app::app
