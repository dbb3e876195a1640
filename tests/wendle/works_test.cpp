// The works table the program carries against the system it was built on:
// every library the built program loads has its package's row, with the
// version dpkg knows and the licence text of the package's copyright file;
// no row names anything the program neither loads nor compiles in; the
// palettes and the font follow the package rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/command_output.hpp"
#include "wendle/works.hpp"
#include "wendle_ui/open_source.hpp"

namespace works_tests {

namespace os = wendle_ui::open_source;

std::string slurp(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(std::string const& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

/// The files `ldd` says the program loads, by their resolved paths.
std::vector<std::string> loaded(std::string const& program)
{
    std::vector<std::string> files;
    for (std::string const& line : lines_of(wendle_test::command_output("ldd '" + program + "'"))) {
        auto const arrow = line.find(" => ");
        std::string path;
        if (arrow != std::string::npos)
            path = line.substr(arrow + 4);
        else if (auto const slash = line.find('/'); slash != std::string::npos)
            path = line.substr(slash);
        path = path.substr(0, path.find(" ("));
        if (!path.empty() && path.front() == '/')
            files.push_back(path);
    }
    return files;
}

/// The names dpkg may list a file under: itself, its target, each with and
/// without the merged /usr.
std::vector<std::string> names_of(std::string const& path)
{
    std::vector<std::string> out;
    std::error_code error;
    for (std::string const& p : { path, std::filesystem::canonical(path, error).string() }) {
        if (p.empty())
            continue;
        for (std::string const& q : { p, p.starts_with("/usr/") ? p.substr(4) : "/usr" + p })
            if (std::find(out.begin(), out.end(), q) == out.end())
                out.push_back(q);
    }
    return out;
}

/// The package of each file, asked of dpkg at once; files it doesn't know
/// are left out.
std::map<std::string, std::string> packages_of(std::vector<std::string> const& files)
{
    std::string command = "dpkg-query -S";
    for (std::string const& file : files)
        for (std::string const& name : names_of(file))
            command += " '" + name + "'";
    std::map<std::string, std::string> owner;
    for (std::string const& line : lines_of(wendle_test::command_output(command + " 2>/dev/null; true"))) {
        auto const colon = line.find(": ");
        if (colon == std::string::npos || line.starts_with("diversion "))
            continue;
        std::string const package = line.substr(0, colon);
        if (package.find(',') == std::string::npos)
            owner[line.substr(colon + 2)] = package.substr(0, package.find(':'));
    }
    std::map<std::string, std::string> out;
    for (std::string const& file : files)
        for (std::string const& name : names_of(file))
            if (auto const found = owner.find(name); found != owner.end()) {
                out[file] = found->second;
                break;
            }
    return out;
}

std::string version_of(std::string const& package)
{
    return wendle_test::command_output("dpkg-query -W -f '${Version}' '" + package + "'");
}

/// The text with each line's indentation and trailing blanks off and a
/// field's "." line empty: how a copyright file's licence text reads once out
/// of its field.
std::string plain(std::string_view text)
{
    std::string out;
    for (std::string line : lines_of(std::string(text))) {
        auto const first = line.find_first_not_of(" \t");
        line = first == std::string::npos ? std::string() : line.substr(first);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line == ".")
            line.clear();
        out += line + "\n";
    }
    return out;
}

class GeneratedTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { os::use_packages(wendle::works::packages()); }

    static os::Work const* row_named(std::string_view name)
    {
        for (os::Work const& work : os::works())
            if (work.name == name)
                return &work;
        return nullptr;
    }

    /// (kind, file) of each line of the list CMake wrote of what the program
    /// compiles in.
    static std::vector<std::pair<std::string, std::string>> built_with()
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (std::string const& line : lines_of(slurp(WENDLE_TEST_BUILT_WITH))) {
            auto const first = line.find('\t');
            auto const second = line.find('\t', first + 1);
            if (second != std::string::npos)
                out.emplace_back(line.substr(0, first), line.substr(second + 1));
        }
        return out;
    }
};

TEST_F(GeneratedTable, EveryLoadedLibrarysPackageHasItsRowVersionAndLicenceText)
{
    std::vector<std::string> const files = loaded(WENDLE_TEST_PROGRAM);
    ASSERT_GT(files.size(), 20u) << "ldd of " << WENDLE_TEST_PROGRAM;
    std::map<std::string, std::string> const packages = packages_of(files);
    std::set<std::string> seen;
    for (std::string const& file : files) {
        auto const found = packages.find(file);
        ASSERT_NE(found, packages.end()) << file << " belongs to no package";
        std::string const& package = found->second;
        if (!seen.insert(package).second)
            continue;
        SCOPED_TRACE(package);
        os::Work const* row = row_named(package);
        ASSERT_NE(row, nullptr) << "no row for " << file;
        EXPECT_EQ(row->kind, os::Kind::Package);
        EXPECT_EQ(row->version, version_of(package));
        std::string const copyright = slurp("/usr/share/doc/" + package + "/copyright");
        ASSERT_FALSE(copyright.empty());
        ASSERT_FALSE(row->files.empty());
        if (row->license == "LicenseRef-debian-copyright") {
            // Not machine-readable: the whole file is the licence text.
            ASSERT_EQ(row->files.size(), 1u);
            EXPECT_EQ(row->files[0].name, "copyright");
            EXPECT_EQ(os::license_texts()[row->files[0].text], copyright);
        } else {
            // Each text is the copyright file's own, word for word.
            std::string const readable = plain(copyright);
            for (os::LicenseFile const& licence : row->files) {
                std::string_view const text = os::license_texts()[licence.text];
                EXPECT_FALSE(text.empty()) << licence.name;
                EXPECT_NE(readable.find(plain(text)), std::string::npos)
                    << licence.name << " isn't in the copyright file";
            }
        }
    }
    EXPECT_GT(seen.size(), 20u);
}

TEST_F(GeneratedTable, NoRowNamesAPackageTheProgramNeitherLoadsNorCompilesIn)
{
    std::vector<std::string> files = loaded(WENDLE_TEST_PROGRAM);
    std::set<std::string> npm;
    for (auto const& [kind, file] : built_with()) {
        if (kind == "npm")
            npm.insert(nlohmann::json::parse(slurp(std::filesystem::path(file) / "package.json")).at("name"));
        else
            files.push_back(file);
    }
    EXPECT_FALSE(npm.empty()) << "the grammars are compiled in";
    std::set<std::string> allowed(npm);
    for (auto const& [file, package] : packages_of(files))
        allowed.insert(package);
    std::set<std::string> listed;
    for (os::Work const& work : wendle::works::packages().works) {
        EXPECT_TRUE(allowed.contains(std::string(work.name))) << work.name;
        EXPECT_TRUE(listed.insert(std::string(work.name)).second) << work.name << " twice";
    }
    // And the other way: everything compiled in has its row.
    for (std::string const& name : allowed)
        EXPECT_TRUE(listed.contains(name)) << name << " has no row";
}

TEST_F(GeneratedTable, ThePalettesAndTheFontFollowThePackageRows)
{
    std::span<os::Work const> const all = os::works();
    std::span<os::Work const> const fixed = os::fixed_works();
    std::size_t const packages = wendle::works::packages().works.size();
    ASSERT_EQ(fixed.size(), 9u);
    ASSERT_EQ(all.size(), packages + fixed.size());
    for (std::size_t i = 0; i < packages; ++i)
        EXPECT_EQ(all[i].kind, os::Kind::Package) << all[i].name;
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        os::Work const& row = all[packages + i];
        EXPECT_EQ(row.name, fixed[i].name);
        EXPECT_EQ(row.license, fixed[i].license);
        EXPECT_EQ(row.kind, fixed[i].kind);
        ASSERT_EQ(row.files.size(), 1u);
        EXPECT_EQ(os::license_texts()[row.files[0].text], os::fixed_texts()[fixed[i].files[0].text]) << row.name;
    }
    EXPECT_EQ(all.back().name, "New Computer Modern Math");
    EXPECT_EQ(all.back().kind, os::Kind::Font);
    // Every row's text places land in the table.
    for (os::Work const& work : all)
        for (os::LicenseFile const& file : work.files)
            EXPECT_LT(file.text, os::license_texts().size()) << work.name;
}

} // namespace works_tests
