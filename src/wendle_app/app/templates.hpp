#pragma once

// Template runs: a template filled into an open note or a new one once its
// questions are answered and its clipboard and plugin calls are in (or four
// seconds have passed), and what plugins and scripts are given of templates
// and properties.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "wendle_core/daily.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_core/templates/template.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_shared/channel.hpp"

namespace wendle_app::app {

/// How long a run waits for its clipboard and plugin calls, in seconds.
inline constexpr double TEMPLATE_WAIT = 4.0;

namespace template_target {
    /// An open note tab, by its id: the text goes in at its caret.
    struct Tab {
        std::uint64_t id = 0;
        friend bool operator==(Tab const&, Tab const&) = default;
    };
    /// A note to make at `path` with the filled text.
    struct NewNote {
        std::filesystem::path path;
        /// Handed to the new tab: named after its first heading at its first save.
        bool follows_heading = true;
        friend bool operator==(NewNote const&, NewNote const&) = default;
    };
} // namespace template_target
using TemplateTarget = std::variant<template_target::Tab, template_target::NewNote>;

/// A plugin call of a run whose answer is awaited.
struct AwaitedCall {
    /// Its place among the template's plugin calls.
    std::size_t index = 0;
    std::uint64_t call = 0;
    std::string plugin;
    friend bool operator==(AwaitedCall const&, AwaitedCall const&) = default;
};

struct TemplateRun {
    /// Gives the clipboard's text once the reader thread read it; none when
    /// the template doesn't read the clipboard, or once it answered or went.
    std::optional<wendle_shared::channel::Receiver<std::string>> clipboard_in;
    wendle_core::templates::Template parsed;
    /// The template file's name without its extension.
    std::string name;
    /// The target's name without extension, folder and path below the vault.
    std::string title;
    std::string folder;
    std::string path;
    std::string selection;
    std::string clipboard;
    wendle_core::templates::Answers answers;
    std::vector<AwaitedCall> waiting;
    TemplateTarget target;
    std::uint64_t id = 0;
    /// Frame time after which what hasn't come is left empty.
    double deadline = 0.0;
    wendle_core::daily::Date date;
    /// No questions, or the user answered them.
    bool answered = false;
};

/// The template namespace a plugin registered: its owner and functions.
struct TemplateSpace {
    std::string plugin;
    std::vector<std::string> functions;
    friend bool operator==(TemplateSpace const&, TemplateSpace const&) = default;
};

struct Templates {
    std::vector<TemplateRun> runs;
    /// Where the next "New note from template" pick makes its note.
    std::optional<std::filesystem::path> next_folder;
    /// The template a folder is being picked for, and the folders offered.
    struct FolderPick {
        std::filesystem::path template_path;
        std::vector<std::filesystem::path> folders;
    };
    std::optional<FolderPick> folder_pick;
    /// Runs and plugin calls share it; raised before use, so the first id is 1.
    std::uint64_t counter = 0;
    std::uint64_t next_id() { return ++counter; }
    /// The soonest deadline of the runs waiting on an answer (their
    /// clipboard or plugins), frame time; none when no run waits.
    std::optional<double> next_deadline() const;
};

namespace template_call {
    /// A template argument as a plugin gets it: a whole number below 10^15
    /// in magnitude an integer, any other number a float.
    wendle_plugin::store::Value value(wendle_core::templates::Arg const& arg);
} // namespace template_call

/// The namespace a plugin's template functions are called under: the part
/// of its id after the last ".", with "-" made "_".
std::string template_namespace(std::string_view plugin_id);

/// A front-matter property as scripts are given it: its text, its list, or
/// the trimmed text it was read from.
wendle_plugin::store::Value property_value(wendle_core::markdown::properties::Property const& property);

/// The templates folder in use: the setting trimmed of white space and
/// "/", "Templates" when that leaves nothing.
std::string templates_folder_name(std::string_view setting);

} // namespace wendle_app::app
