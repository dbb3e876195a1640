#pragma once
// Files that are not notes, boards, drawings or pictures sort into seven kinds
// by their extension; a kind picks a file's icon and which plugins may open it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wendle_plugin::kinds {

class Kind {
public:
    enum Value : std::uint8_t { Code, Shell, Data, Text, Archive, Sound, Film };

    constexpr Kind(Value value)
        : m_value(value)
    {
    }
    constexpr Value value() const { return m_value; }
    constexpr bool operator==(Kind const&) const = default;

    static std::array<Kind, 7> const ALL;

    /// The kind named by its key, ASCII case ignored; none for another text.
    static std::optional<Kind> from_name(std::string_view name);

    /// "code", "shell", "data", "text", "archive", "sound", "film".
    std::string_view name() const;
    /// What the kind's files are called in a list: "Code files", "Sounds".
    std::string_view label() const;
    /// Its extensions, in lower case.
    std::span<std::string_view const> extensions() const;
    /// The first four kinds hold text.
    constexpr bool is_text() const { return m_value <= Text; }

private:
    Value m_value;
};

inline constexpr std::array<Kind, 7> Kind::ALL { Kind::Code, Kind::Shell, Kind::Data, Kind::Text, Kind::Archive,
    Kind::Sound, Kind::Film };

/// The text after the last dot of the last path component, as written; none
/// when there is no dot or the dot ends the name. A few build-file names with
/// no dot ("Makefile") are their own extension.
std::optional<std::string_view> extension(std::string_view path);

/// The language name of a file: its extension, or its whole last part when
/// it has none, ASCII letters lowered ("src/Main.RS" gives "rs").
std::string language(std::string_view path);

/// The kind whose list holds the extension, ignoring ASCII case; none if no list does.
std::optional<Kind> of_extension(std::string_view extension);

/// The key the user's choice of opener for the file is remembered under:
/// its kind's name when its extension has a kind, so one choice covers the
/// kind, else its `language`.
std::string choice_key(std::string_view path);

/// Which of the openers (by plugin id, in offered order) the stored choice
/// picks: none for "app", the stored plugin when it still offers, else the
/// first; none without openers.
std::optional<std::size_t> chosen(std::optional<std::string_view> stored, std::span<std::string const> plugins);

} // namespace wendle_plugin::kinds
