// The plugin docs held to the code: every module, type and function the
// script bridge registers for some plugin is named in the reference, and
// everything named there is registered; every permission is told in the
// words the Review dialog uses.

#include "wendle_script/host/modules.hpp"

#include "host_fixture.hpp"
#include "support/source_root.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace wendle_script::host {
namespace docs_tests {

    using wendle_plugin::permission::Permission;
    using wendle_plugin::permission::Set;

    std::string without_root(std::string name)
    {
        if (name.starts_with("::"))
            name.erase(0, 2);
        return name;
    }

    struct Registry {
        /// Modules, types and functions, as `wendle::views::Panel::refresh`.
        std::set<std::string> items;
        /// The variants of the name types, as `wendle::Zone::NoteMenu`.
        std::set<std::string> variants;
        /// The fields a type's values are read by (`happening.kind`), by the
        /// name a script gives such a value: `happening` for `Happening`.
        std::map<std::string, std::set<std::string>> fields;
    };

    /// The name a script gives a value of the type `full`: `note` for
    /// `wendle::Note`.
    std::string value_name(std::string const& full)
    {
        std::size_t const last = full.rfind("::");
        std::string value = last == std::string::npos ? full : full.substr(last + 2);
        if (!value.empty())
            value.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(value.front())));
        return value;
    }

    /// Everything some grant registers: what no permission gives, what
    /// each one gives alone, and what they give together (a function may
    /// need two, as `take_keys` does).
    Registry registered()
    {
        std::vector<Set> grants { Set {} };
        Set every;
        for (Permission const permission : Permission::ALL) {
            grants.push_back(Set { permission });
            every.insert(permission);
        }
        grants.push_back(every);
        Registry out;
        for (Set const grant : grants) {
            auto built = modules(grant);
            EXPECT_TRUE(built) << built.error().message;
            if (!built)
                continue;
            for (rune::Module const& module : *built) {
                out.items.insert(module.path().text());
                rune::ModuleMeta const meta = module.meta();
                for (auto const& type : meta.types) {
                    out.items.insert(without_root(type.full_name));
                    std::set<std::string>& read = out.fields[value_name(without_root(type.full_name))];
                    read.insert(type.fields.begin(), type.fields.end());
                    read.insert(type.getters.begin(), type.getters.end());
                    for (std::string const& variant : type.variants)
                        out.variants.insert(without_root(type.full_name) + "::" + variant);
                }
                for (auto const& function : meta.functions)
                    out.items.insert(without_root(function.full_name));
            }
        }
        return out;
    }

    struct Told {
        int line = 0;
        /// The row's last cell: when the item can't do what it's asked.
        std::string refusals;
    };

    std::string last_cell(std::string const& row)
    {
        std::size_t const end = row.find_last_not_of(" |");
        if (end == std::string::npos)
            return {};
        std::size_t const start = row.rfind(" | ", end);
        return start == std::string::npos ? std::string() : row.substr(start + 3, end + 1 - start - 3);
    }

    /// What the reference names, each with its line: a module is a
    /// heading "## `wendle::notes`", and each of its items a table row
    /// whose first cell is the item's name in backticks ("| `read` |",
    /// "| `Panel::refresh` |").
    std::map<std::string, Told> documented(std::filesystem::path const& path)
    {
        std::ifstream in(path);
        EXPECT_TRUE(in) << path;
        std::map<std::string, Told> out;
        std::string module;
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.starts_with("## `")) {
                std::size_t const end = line.find('`', 4);
                module = line.substr(4, end - 4);
                EXPECT_TRUE(module.starts_with("wendle")) << path << ":" << number << ": " << line;
                EXPECT_FALSE(out.contains(module)) << path << ":" << number << ": " << module << " twice";
                out.emplace(module, Told { number, {} });
            } else if (line.starts_with("| `")) {
                EXPECT_FALSE(module.empty()) << path << ":" << number << ": a row before any module";
                std::size_t const end = line.find('`', 3);
                std::string const item = module + "::" + line.substr(3, end - 3);
                EXPECT_FALSE(out.contains(item)) << path << ":" << number << ": " << item << " twice";
                out.emplace(item, Told { number, last_cell(line) });
            }
        }
        return out;
    }

    TEST(PluginReference, NamesEveryRegisteredItemAndNothingElse)
    {
        std::filesystem::path const path = wendle_test::source_path("docs/plugins/reference.md");
        Registry const code = registered();
        std::map<std::string, Told> const docs = documented(path);
        // A floor against a registry read wrong, which would leave the
        // comparison below with nothing to hold.
        EXPECT_GT(code.items.size(), 250u);
        std::ostringstream missing;
        for (std::string const& name : code.items) {
            if (!docs.contains(name))
                missing << "\n  " << name;
        }
        // The places a plugin's entries go are told one by one; the other
        // name types' variants are only named where an example helps.
        for (std::string const& name : code.variants) {
            if (name.starts_with("wendle::Zone::") && !docs.contains(name))
                missing << "\n  " << name;
        }
        std::ostringstream stale;
        for (auto const& [name, told] : docs) {
            if (!code.items.contains(name) && !code.variants.contains(name))
                stale << "\n  " << path.filename().string() << ":" << told.line << ": " << name;
        }
        EXPECT_EQ(missing.str(), "") << "registered but not in the reference:";
        EXPECT_EQ(stale.str(), "") << "in the reference but registered by no grant:";
    }

    /// The value forms the reference writes in backticks, as `note.text`:
    /// each with its line.
    std::vector<std::pair<int, std::string>> dotted(std::filesystem::path const& path)
    {
        std::ifstream in(path);
        EXPECT_TRUE(in) << path;
        std::vector<std::pair<int, std::string>> out;
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            for (std::size_t open = line.find('`'); open != std::string::npos;) {
                std::size_t const close = line.find('`', open + 1);
                if (close == std::string::npos)
                    break;
                out.emplace_back(number, line.substr(open + 1, close - open - 1));
                open = line.find('`', close + 1);
            }
        }
        return out;
    }

    // A method written as a field ("`note.text` can be read directly")
    // reads as one in a script and fails there: where the reference
    // writes a value's member, a method has its parentheses, and a field
    // has none.
    TEST(PluginReference, WritesAMethodWithItsParentheses)
    {
        std::filesystem::path const path = wendle_test::source_path("docs/plugins/reference.md");
        Registry const code = registered();
        // The methods of each type by the name a script gives its value:
        // `note.text()` for `wendle::Note::text`.
        std::map<std::string, std::set<std::string>> methods;
        for (std::string const& name : code.items) {
            std::size_t const last = name.rfind("::");
            if (last == std::string::npos)
                continue;
            std::size_t const before = name.rfind("::", last - 1);
            std::string const type = name.substr(before == std::string::npos ? 0 : before + 2, last - before - 2);
            if (type.empty() || !std::isupper(static_cast<unsigned char>(type.front())))
                continue;
            std::string value = type;
            value.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(value.front())));
            methods[value].insert(name.substr(last + 2));
        }
        ASSERT_TRUE(methods["note"].contains("text")) << "the registry read wrong";
        std::ostringstream fields;
        for (auto const& [line, code_text] : dotted(path)) {
            std::size_t const dot = code_text.find('.');
            if (dot == std::string::npos)
                continue;
            // And a field written as a method: `happening.kind()` reads no field.
            if (std::size_t const open = code_text.find('('); open != std::string::npos && open > dot) {
                std::string const value = code_text.substr(0, dot);
                std::string const member = code_text.substr(dot + 1, open - dot - 1);
                auto const read = code.fields.find(value);
                bool const method = methods.contains(value) && methods[value].contains(member);
                if (read != code.fields.end() && read->second.contains(member) && !method)
                    fields << "\n  " << path.filename().string() << ":" << line << ": `" << code_text << "` is a field";
                continue;
            }
            if (code_text.find_first_of("( ") != std::string::npos)
                continue;
            std::string const value = code_text.substr(0, dot);
            std::string const member = code_text.substr(dot + 1);
            auto const found = methods.find(value);
            if (found != methods.end() && found->second.contains(member))
                fields << "\n  " << path.filename().string() << ":" << line << ": `" << code_text << "` is a method";
        }
        EXPECT_EQ(fields.str(), "") << "methods written as fields, or fields as methods:";
    }

    // An author picks an icon by its name: the reference lists every one
    // the icon set has, in its order, and no other.
    TEST(PluginReference, ListsEveryIconName)
    {
        std::vector<std::string> const icons {
#define WENDLE_NAMES_ICON
#define X(variant, id) id,
#include "wendle_script/names/names.def"
        };
        ASSERT_GT(icons.size(), 100u) << "the icon list read wrong";
        std::filesystem::path const path = wendle_test::source_path("docs/plugins/reference.md");
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        std::vector<std::string> listed;
        bool inside = false;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("#")) {
                inside = line == "### Icon names";
                continue;
            }
            // The listing is the section's paragraph after its first, the
            // one whose lines hold nothing but names.
            if (!inside || !line.starts_with("`"))
                continue;
            for (std::size_t open = line.find('`'); open != std::string::npos;) {
                std::size_t const close = line.find('`', open + 1);
                if (close == std::string::npos)
                    break;
                listed.push_back(line.substr(open + 1, close - open - 1));
                open = line.find('`', close + 1);
            }
        }
        EXPECT_EQ(listed, icons);
    }

    TEST(PluginReference, TellsEveryPermissionInTheReviewDialogsWords)
    {
        std::filesystem::path const path = wendle_test::source_path("docs/plugins/manifest.md");
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        std::set<std::string> rows;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("| `"))
                rows.insert(line);
        }
        for (Permission const permission : Permission::ALL) {
            std::string const start = fmt::format("| `{}` | {} |", permission.name(), permission.description());
            bool const told = std::ranges::any_of(rows, [&](std::string const& row) { return row.starts_with(start); });
            EXPECT_TRUE(told) << path.filename().string() << " has no row starting " << start;
        }
    }

    using fixture::HostTest;
    using fixture::Loaded;

    /// Whether a refusal, run, ended the call or answered `Err`, each as
    /// the reference says that function does.
    TEST_F(HostTest, EachRefusalEndsTheCallOrAnswersErrAsTheReferenceSays)
    {
        struct Row {
            char const* function;
            char const* call;
            Set permissions;
            bool err;
        };
        Row const rows[] = {
            { "wendle::json::parse", "wendle::json::parse(\"{\")", {}, true },
            { "wendle::toml::parse", "wendle::toml::parse(\"= 1\")", {}, true },
            { "wendle::yaml::parse", "wendle::yaml::parse(\"a: [\")", {}, true },
            { "wendle::yaml::front_matter", "wendle::yaml::front_matter(\"---\\n- a\\n---\\n\")", {}, true },
            { "wendle::json::text", "wendle::json::text(|| 1)", {}, false },
            { "wendle::store::set", "wendle::store::set(\"k\", Some(1))", {}, false },
            { "wendle::settings::set", "wendle::settings::set(\"nothing\", 1)", {}, false },
            { "wendle::secrets::get", "wendle::secrets::get(\"setting.token\")", {}, false },
            { "wendle::events::on", "wendle::events::on(\"no.such\", |e| ())", {}, false },
            { "wendle::events::channel", "wendle::events::channel(\"Not A Key\")", {}, false },
            { "wendle::preview::on", "wendle::preview::on(\"nothing\", || ())", {}, false },
            { "wendle::time::after", "wendle::time::after(\"5s\", || ())", {}, false },
            { "wendle::time::every", "wendle::time::every(0.5, || ())", {}, false },
            { "wendle::files::read", "wendle::files::read(\"../outside.txt\")", {}, false },
            { "wendle::files::zip",
                "wendle::files::zip([#{ name: \"a/b\", data: \"1\" }, #{ name: \"a/./b\", data: \"2\" }])", {}, false },
            { "wendle::templates::add", "wendle::templates::add(\"1st\", || ())", { Permission::Templates }, false },
            { "wendle::commands::add", "wendle::commands::add(\"Not A Key\", \"Go\", |c| ())", { Permission::Commands },
                false },
            { "wendle::views::panel", "wendle::views::panel(\"p\", \"\", |n| [])", { Permission::Ui }, false },
            { "wendle::links::open", "wendle::links::open(\"ftp://a.example/x\")", { Permission::LinksOpen }, false },
            { "wendle::net::fetch", "wendle::net::fetch(\"https://other.example/\", |r| ())", { Permission::Net },
                false },
            { "wendle::ipc::connect", "wendle::ipc::connect(\"run:other\", |h| ())", { Permission::Ipc }, false },
            { "wendle::blocks::on", "wendle::blocks::on(\"table\", |t, o| ())", { Permission::Markdown }, false },
            { "wendle::sound::play", "wendle::sound::play(\"nothing\")", { Permission::Sound }, false },
        };
        std::map<std::string, Told> const docs = documented(wendle_test::source_path("docs/plugins/reference.md"));
        for (Row const& row : rows) {
            SCOPED_TRACE(row.function);
            Loaded script(fmt::format("pub fn refused() {{ {} }}\n", row.call), row.permissions);
            std::string const got = script.outcome("refused");
            if (row.err)
                EXPECT_TRUE(got.starts_with("Err(")) << got;
            else
                EXPECT_TRUE(got.starts_with("Panicked: ")) << got;
            auto const told = docs.find(row.function);
            ASSERT_NE(told, docs.end());
            std::string const& said = told->second.refusals;
            if (row.err)
                EXPECT_NE(said.find("`Err`"), std::string::npos) << said;
            else
                EXPECT_NE(said.find("ends the call"), std::string::npos) << said;
        }
    }

} // namespace docs_tests
} // namespace wendle_script::host
