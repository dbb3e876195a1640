#pragma once

// The classes of other components the application object names only by
// pointer or reference, declared here so that app.hpp needn't include their
// headers.

#include <variant>

namespace wendle_fs {
class Fs;
} // namespace wendle_fs
namespace wendle_script::sound {
struct SoundCall;
} // namespace wendle_script::sound
namespace gui::ui {
class Ui;
} // namespace gui::ui
namespace gui::painter {
class Painter;
} // namespace gui::painter
namespace gui {
using painter::Painter;
} // namespace gui
namespace wendle_editor {
class Editor;
struct EditorOutput;
} // namespace wendle_editor
namespace wendle_editor::board {
struct TrayClick;
namespace open {
    struct Path;
    struct Link;
} // namespace open
using BoardOpen = std::variant<std::monostate, open::Path, open::Link>;
namespace menu {
    struct Board;
    struct Card;
    struct Connection;
} // namespace menu
using BoardMenu = std::variant<std::monostate, menu::Board, menu::Card, menu::Connection>;
} // namespace wendle_editor::board
namespace wendle_core::board {
struct Node;
struct Board;
} // namespace wendle_core::board
namespace wendle_core::excalidraw {
struct Drawing;
} // namespace wendle_core::excalidraw
namespace wendle_script {
namespace board_change {
    struct Add;
    struct Update;
    struct Remove;
    struct Connect;
} // namespace board_change
using BoardChange = std::variant<board_change::Add, board_change::Update, board_change::Remove, board_change::Connect>;
namespace drawing_change {
    struct Add;
    struct Update;
    struct Remove;
} // namespace drawing_change
using DrawingChange = std::variant<drawing_change::Add, drawing_change::Update, drawing_change::Remove>;
} // namespace wendle_script
namespace wendle_app::sound {
class Sounds;
} // namespace wendle_app::sound
namespace wendle_app::sound::player {
class Player;
} // namespace wendle_app::sound::player
namespace wendle_editor::media {
struct PlayerState;
} // namespace wendle_editor::media
namespace wendle_editor::spelling {
class Speller;
} // namespace wendle_editor::spelling
namespace wendle_editor::highlight {
class Highlighter;
} // namespace wendle_editor::highlight
namespace wendle_editor::embed {
class Embeds;
} // namespace wendle_editor::embed
namespace wendle_ui::math {
class Measures;
} // namespace wendle_ui::math
namespace wendle_core::history {
class History;
} // namespace wendle_core::history
namespace wendle_core::document {
class Document;
} // namespace wendle_core::document
namespace wendle_app::app {
class PluginCards;
struct BoardCardKind;
struct DrawingEdit;
} // namespace wendle_app::app
