#pragma once

// What reaches a running plugin script on its one message channel: the
// application's requests and events, and what the script's own background
// work (sockets, fetches, channels) posts behind them. The thread serves one
// message at a time in the order they came, so everything sent before a
// `Stop` is served before the thread ends.

#include "wendle_plugin/events.hpp"
#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_script/ipc.hpp"
#include "wendle_shared/channel.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace wendle_script {

/// Why a script gave nothing: its own words, or the runtime's.
struct Failure {
    std::string text;
    friend bool operator==(Failure const&, Failure const&) = default;
};

/// A code block's drawing: its SVG text, or why there is none.
using Drawn = std::variant<std::string, Failure>;

/// What a background request of the script came back with.
using Outcome = std::variant<wendle_plugin::store::Value, Failure>;

namespace to_script {
    /// An application event, or one of the plugin's own lifecycle events.
    struct Event {
        wendle_plugin::events::Event event;
        friend bool operator==(Event const&, Event const&) = default;
    };
    /// What the plugin may do from now on; it replaces the one before.
    struct Gate {
        wendle_plugin::grants::Gate gate;
        friend bool operator==(Gate const&, Gate const&) = default;
    };
    /// Build a view; `note` is the note in front as (path, text).
    struct Render {
        std::optional<std::uint64_t> stamp;
        std::string view;
        std::optional<std::pair<std::string, std::string>> note;
        friend bool operator==(Render const&, Render const&) = default;
    };
    struct Click {
        std::string view;
        std::string item;
        /// The note or board file in front.
        std::optional<std::string> path;
        friend bool operator==(Click const&, Click const&) = default;
    };
    /// Run one of the script's commands, named without "plugin.{id}.".
    struct Command {
        std::string id;
        friend bool operator==(Command const&, Command const&) = default;
    };
    /// Show a preview the manifest declares.
    struct Preview {
        std::string name;
        friend bool operator==(Preview const&, Preview const&) = default;
    };
    struct Socket {
        ipc::Happening happening;
        std::uint64_t socket = 0;
        friend bool operator==(Socket const&, Socket const&) = default;
    };
    /// A background request of the script is done.
    struct Finished {
        Outcome outcome;
        std::uint64_t request = 0;
        friend bool operator==(Finished const&, Finished const&) = default;
    };
    /// Draw a code block and answer on `reply`, which is used once.
    struct Draw {
        wendle_shared::channel::Sender<Drawn> reply;
        std::string language;
        std::string source;
        wendle_plugin::store::Value options;
    };
    struct Change {
        std::string view;
        std::string control;
        std::optional<std::string> path;
        wendle_plugin::store::Value value;
        friend bool operator==(Change const&, Change const&) = default;
    };
    struct Suggest {
        std::string view;
        std::string field;
        std::string query;
        std::optional<std::string> path;
        friend bool operator==(Suggest const&, Suggest const&) = default;
    };
    /// Title a pasted link; the title comes back under `id`.
    struct LinkTitle {
        std::string url;
        std::uint64_t id = 0;
        friend bool operator==(LinkTitle const&, LinkTitle const&) = default;
    };
    /// Emitted on one of the script's own channels.
    struct Channel {
        std::string name;
        wendle_plugin::store::Value value;
        friend bool operator==(Channel const&, Channel const&) = default;
    };
    /// Held by a message while it waits: the last copy to go counts it
    /// as taken. Equal to any other, as it says nothing of the message.
    struct Waiting {
        std::shared_ptr<void> token;
        friend bool operator==(Waiting const&, Waiting const&) { return true; }
    };
    /// An event another plugin shared.
    struct Heard {
        std::string plugin;
        std::string name;
        wendle_plugin::store::Value value;
        Waiting waiting = {};
        friend bool operator==(Heard const&, Heard const&) = default;
    };
    /// A menu item, zone entry or drop of the script's was chosen.
    struct Menu {
        std::string place;
        std::string item;
        wendle_plugin::store::Value context;
        friend bool operator==(Menu const&, Menu const&) = default;
    };
    /// The user answered a dialog: the button chosen, the text entered.
    struct DialogAnswer {
        std::optional<std::size_t> button;
        std::optional<std::string> text;
        std::uint64_t dialog = 0;
        friend bool operator==(DialogAnswer const&, DialogAnswer const&) = default;
    };
    /// A wizard ended at `step`: finished, or closed.
    struct WizardAnswer {
        std::uint64_t wizard = 0;
        std::int64_t step = 0;
        bool done = false;
        friend bool operator==(WizardAnswer const&, WizardAnswer const&) = default;
    };
    /// Run a template function; its text comes back under `id`.
    struct Template {
        std::string function;
        wendle_plugin::store::Value argument;
        std::uint64_t id = 0;
        friend bool operator==(Template const&, Template const&) = default;
    };
    /// Build a card of the note at `path`.
    struct Card {
        std::optional<std::uint64_t> stamp;
        std::string kind;
        std::string place;
        std::string path;
        friend bool operator==(Card const&, Card const&) = default;
    };
    /// Build a board card; `card` is the card as a table.
    struct BoardCard {
        std::optional<std::uint64_t> stamp;
        std::string kind;
        std::string board;
        wendle_plugin::store::Value card;
        friend bool operator==(BoardCard const&, BoardCard const&) = default;
    };
    /// Leave the message loop.
    struct Stop {
        friend bool operator==(Stop const&, Stop const&) = default;
    };
} // namespace to_script

/// Move-only, as a draw request's reply sender is.
using ToScript = std::variant<to_script::Event, to_script::Gate, to_script::Render, to_script::Click,
    to_script::Command, to_script::Preview, to_script::Socket, to_script::Finished, to_script::Draw, to_script::Change,
    to_script::Suggest, to_script::LinkTitle, to_script::Channel, to_script::Heard, to_script::Menu,
    to_script::DialogAnswer, to_script::WizardAnswer, to_script::Template, to_script::Card, to_script::BoardCard,
    to_script::Stop>;

} // namespace wendle_script
