#pragma once

// The 10,000-note vault the vault benchmarks share: fifty folders of notes
// of about 1.5 KB with front matter, tags and a dozen links each.

#include "wendle_fs/fs.hpp"
#include "wendle_fs/mem/mem_fs.hpp"

#include <algorithm>
#include <memory>
#include <string>

namespace wendle_bench::vault {

inline constexpr int NOTES = 10'000;
inline constexpr int FOLDERS = 50;

/// About 1.5 KB: front matter, a heading, prose with tags and links.
inline std::string note_text(int number)
{
    std::string text = "---\ntitle: Note " + std::to_string(number) + "\ntags: [bench, group"
        + std::to_string(number % 17) + "]\ncolor: red\n---\n# Heading " + std::to_string(number) + "\n\n";
    for (int line = 0; line < 12; ++line) {
        text += "Some prose about [[note-" + std::to_string((number * 7 + line) % NOTES) + "]] and #topic/"
            + std::to_string(line) + " with a little more text to read through here.\n";
    }
    return text;
}

inline std::string note_path(int number)
{
    return "folder-" + std::to_string(number % FOLDERS) + "/note-" + std::to_string(number) + ".md";
}

inline wendle_fs::Contents contents()
{
    wendle_fs::Contents held;
    for (int number = 0; number < NOTES; ++number)
        held.files.emplace_back(note_path(number), note_text(number));
    std::ranges::sort(held.files);
    return held;
}

/// The vault in memory at "/vault", made once.
inline std::shared_ptr<wendle_fs::Fs> const& mem_vault()
{
    static std::shared_ptr<wendle_fs::Fs> const vault = wendle_fs::mem::MemFs::holding("/vault", contents());
    return vault;
}

} // namespace wendle_bench::vault
