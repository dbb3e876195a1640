#include "wendle_fs/io.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <sys/stat.h>

namespace io_tests {

namespace fs = std::filesystem;

std::string patterned(size_t size)
{
    std::string text(size, '\0');
    for (size_t at = 0; at < size; ++at)
        text[at] = static_cast<char>('a' + at * 7 % 26);
    return text;
}

// Sizes on both sides of the 64 KiB the reader moves at a time, so a file is
// read whole whether it fits one read or needs several.
TEST(ReadFile, GivesEveryByteOfFilesOfAnySize)
{
    wendle_test::TempDir dir;
    for (size_t size :
        { size_t { 0 }, size_t { 1 }, size_t { 65'535 }, size_t { 65'536 }, size_t { 65'537 }, size_t { 1'000'003 } }) {
        fs::path const file = dir.path() / ("f" + std::to_string(size));
        std::string const text = patterned(size);
        std::ofstream(file, std::ios::binary) << text;
        auto read = wendle_fs::io::read_file(file);
        ASSERT_TRUE(read.has_value()) << size;
        EXPECT_EQ(read->size(), size);
        EXPECT_TRUE(*read == text) << size;
    }
}

// Files whose listed size is not their content (system files that list
// nothing, a pipe) are read to their end all the same.
TEST(ReadFile, ReadsFilesThatListNoSize)
{
    auto status = wendle_fs::io::read_file("/proc/self/status");
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(status->find("Name:"), std::string::npos);

    wendle_test::TempDir dir;
    fs::path const pipe = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string const text = patterned(200'000);
    std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << text; });
    auto read = wendle_fs::io::read_file(pipe);
    writer.join();
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(*read == text);
}

TEST(ReadFile, AMissingFileOrAFolderIsAnError)
{
    wendle_test::TempDir dir;
    EXPECT_FALSE(wendle_fs::io::read_file(dir.path() / "missing").has_value());
    EXPECT_FALSE(wendle_fs::io::read_file(dir.path()).has_value());
}

} // namespace io_tests
