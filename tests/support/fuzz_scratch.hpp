#pragma once

// A folder of a fuzz target's own for the files it writes an input to: in
// memory where the system offers that, and named after the process, so
// targets running side by side never share one.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

inline std::filesystem::path fuzz_scratch_folder(std::string_view name)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path const base = fs::exists("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path made = base / (std::string(name) + "-" + std::to_string(::getpid()));
    fs::create_directories(made, error);
    return made;
}
