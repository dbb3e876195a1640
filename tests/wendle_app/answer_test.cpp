// The table that answers scripts' questions, and the gate in front of it.

#include <gtest/gtest.h>

#include "opened.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_script/question.hpp"

#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace answer_tests {

namespace answers = wendle_app::app::answers;
using wendle_plugin::permission::Permission;
using wendle_test::Files;
using wendle_test::Opened;

answers::Reply answered(wendle_app::app::WendleApp&, answers::Question const&)
{
    return wendle_script::Answer::value("answered");
}

TEST(AnswerTable, EveryRowNamesItsPermissionAndHandlerOnce)
{
    std::span<answers::Row const> const rows = answers::rows();
    for (answers::Row const* row : answers::unguarded(rows))
        ADD_FAILURE() << row->module << "::" << row->function << " has no permission or no handler";
    for (answers::Row const& row : rows)
        EXPECT_EQ(answers::find(rows, row.module, row.function), &row) << row.module << "::" << row.function;

    // What the walk catches.
    answers::Row const table[] = {
        { "notes", "read", Permission::NotesRead, &answered },
        { "notes", "write", std::nullopt, &answered },
        { "ui", "toast", Permission::Ui, nullptr },
    };
    EXPECT_EQ(answers::unguarded(table), (std::vector<answers::Row const*> { &table[1], &table[2] }));
    EXPECT_EQ(answers::find(table, "ui", "toast"), &table[2]);
    EXPECT_FALSE(answers::find(table, "ui", "read"));
}

/// One question of every kind, fields left empty.
template<std::size_t... I> std::vector<wendle_script::Question> every_question(std::index_sequence<I...>)
{
    std::vector<wendle_script::Question> out;
    (out.emplace_back(std::variant_alternative_t<I, wendle_script::Question::Kind> {}), ...);
    return out;
}

TEST(AnswerTable, EveryQuestionHasOneRowWithItsPermissionOrIsListedAsNotYetAnswered)
{
    // The kinds the script modules don't answer yet; each module's rows
    // take theirs off this list.
    std::set<std::string> const unanswered { "notes::read", "notes::list", "notes::search", "notes::tagged",
        "notes::with_property", "notes::write", "notes::create", "notes::rename", "notes::delete", "notes::open",
        "notes::open_as", "notes::property_types", "notes::folder_note", "hidden::hide", "hidden::list",
        "hidden::is_hidden", "editor::set_selection", "editor::path", "editor::text", "editor::selection",
        "editor::insert", "editor::replace", "editor::insert_snippet", "boards::read", "boards::current",
        "boards::open", "boards::write", "boards::add", "drawings::read", "drawings::current", "drawings::open",
        "drawings::pick", "drawings::write", "drawings::add", "vault::is_sealed" };
    std::vector<wendle_script::Question> const questions
        = every_question(std::make_index_sequence<std::variant_size_v<wendle_script::Question::Kind>> {});
    std::set<std::string> names;
    std::set<std::string> without;
    for (wendle_script::Question const& question : questions) {
        answers::Named const named = answers::named(question);
        std::string const name = std::string(named.module) + "::" + std::string(named.function);
        EXPECT_TRUE(names.insert(name).second) << name << " stands for two kinds of question";
        answers::Row const* row = answers::find(answers::rows(), named.module, named.function);
        if (!row) {
            without.insert(name);
            continue;
        }
        EXPECT_EQ(row->permission, question.permission()) << name;
    }
    EXPECT_EQ(without, unanswered);
    // No row answers a function no question stands for.
    for (answers::Row const& row : answers::rows())
        EXPECT_TRUE(names.contains(std::string(row.module) + "::" + std::string(row.function))) << row.function;
}

TEST(AnswerGate, RefusesWhatThePluginWasntGiven)
{
    Opened o(Files {});
    auto manifest = wendle_plugin::manifest::Manifest::parse(
        "id = \"acme.notes\"\nname = \"Acme\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n"
        "main = \"main.rn\"\npermissions = [\"notes.read\", \"notes.write\"]\n");
    ASSERT_TRUE(manifest) << manifest.error().front();
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesRead), "it isn't installed");
    o.app->plugins_mut().installed.push_back({ "/plugins/acme", *manifest, std::nullopt });
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesRead), "it isn't allowed to run");
    wendle_plugin::grants::Grants& grants = o.app->plugins_mut().grants;
    grants.approve(*manifest);
    grants.set_enabled("acme.notes", false);
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesRead), "it isn't allowed to run") << "switched off";
    grants.set_enabled("acme.notes", true);
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesRead), std::nullopt);
    EXPECT_EQ(o.app->refused("acme.notes", Permission::Notify), "Acme wasn't given permission to: show notices")
        << "never asked for";

    // What a preview holds back is refused, the rest still given.
    grants.hold_back("acme.notes", { Permission::NotesWrite });
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesWrite),
        "Acme can't create, change, rename and delete notes in a preview (wendle preview --trust lets it)");
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesRead), std::nullopt);
    grants.held.clear();

    // A version asking for more than was approved runs nothing until it is.
    grants.plugins["acme.notes"].permissions.erase("notes.write");
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesRead), "it isn't allowed to run");

    // A function no row answers says so, whoever asks.
    answers::Reply const none = o.app->answer({ "acme.notes", "notes", "shout", {} });
    EXPECT_EQ(none, wendle_script::Answer::failed("wendle doesn't answer notes::shout yet"));
}

/// The plugin "acme.logos", installed and approved to pick and save files.
void install_picker(wendle_app::app::WendleApp& app)
{
    auto manifest = wendle_plugin::manifest::Manifest::parse(
        "id = \"acme.logos\"\nname = \"Logos\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n"
        "main = \"main.rn\"\npermissions = [\"files.pick\", \"files.save\"]\n");
    ASSERT_TRUE(manifest) << manifest.error().front();
    app.plugins_mut().installed.push_back({ "/plugins/acme.logos", *manifest, std::nullopt });
    app.plugins_mut().grants.approve(*manifest);
}

TEST(AnswerFiles, APickPutsUpThePickerAndIsAnsweredWhenTheUserIsDone)
{
    Opened o(Files {});
    install_picker(*o.app);
    std::vector<wendle_script::Answer> answers;
    auto const later = [&](wendle_script::Answer answer) { answers.push_back(std::move(answer)); };
    wendle_script::Question const pick
        = wendle_script::Question::pick_file(std::string("Choose a logo"), { "png", "JPG" }, false);
    EXPECT_EQ(o.app->answer({ "acme.logos", "files", "pick", {}, &pick, later }), std::nullopt)
        << "answered once the user is done, not in the frame";
    ASSERT_TRUE(o.app->asking());
    EXPECT_EQ(o.app->asking()->title, "Choose a logo");
    EXPECT_EQ(o.app->asking()->mode, wendle_app::app::FolderAsk::Mode::File);
    EXPECT_EQ(o.app->asking()->extension, std::optional<std::string>("png"));
    EXPECT_EQ(o.app->asking()->also_extensions, std::vector<std::string> { "jpg" });
    EXPECT_EQ(o.app->answer({ "acme.logos", "files", "pick", {}, &pick, later }),
        wendle_script::Answer::failed("another file dialog is open: it asks once that one is closed"));
    EXPECT_TRUE(answers.empty());
    o.app->answer_folder(o.home.path() / "logo.png");
    EXPECT_EQ(answers, std::vector { wendle_script::Answer::value((o.home.path() / "logo.png").string()) });
    EXPECT_FALSE(o.app->asking());

    wendle_script::Question const folder = wendle_script::Question::pick_file(std::nullopt, {}, true);
    EXPECT_EQ(o.app->answer({ "acme.logos", "files", "pick", {}, &folder, later }), std::nullopt);
    ASSERT_TRUE(o.app->asking());
    EXPECT_EQ(o.app->asking()->mode, wendle_app::app::FolderAsk::Mode::Folder);
    EXPECT_EQ(o.app->asking()->title, "Pick a folder");
    o.app->answer_folder(std::nullopt);
    EXPECT_EQ(answers.back(), wendle_script::Answer::done()) << "cancelled";

    EXPECT_EQ(o.app->answer({ "acme.logos", "files", "pick", {}, &pick, {} }),
        wendle_script::Answer::failed("a file dialog can't be shown here: it is shown for scripts only"))
        << "a question that can't be answered later is refused at once";
    EXPECT_FALSE(o.app->asking());
}

TEST(AnswerFiles, ASaveWritesTheBytesWholeWhereChosenAndSaysTheName)
{
    Opened o(Files {});
    install_picker(*o.app);
    std::vector<wendle_script::Answer> answers;
    auto const later = [&](wendle_script::Answer answer) { answers.push_back(std::move(answer)); };
    std::string const bytes("\x89PNG\0logo", 9);
    wendle_script::Question const save = wendle_script::Question::save_file(bytes, std::nullopt, "copy.png", { "png" });
    EXPECT_EQ(o.app->answer({ "acme.logos", "files", "save", {}, &save, later }), std::nullopt);
    ASSERT_TRUE(o.app->asking());
    EXPECT_EQ(o.app->asking()->title, "Save");
    EXPECT_EQ(o.app->asking()->mode, wendle_app::app::FolderAsk::Mode::Save);
    EXPECT_EQ(o.app->asking()->name, "copy.png");
    std::filesystem::path const chosen = o.home.path() / "copy.png";
    wendle_test::write_file(chosen, "an older file");
    o.app->answer_folder(chosen);
    EXPECT_EQ(answers, std::vector { wendle_script::Answer::value("copy.png") });
    EXPECT_EQ(wendle_test::read_file(chosen), bytes) << "replaced whole";
    EXPECT_FALSE(std::filesystem::exists(o.home.path() / ".copy.png.wendle-tmp")) << "nothing left beside it";

    EXPECT_EQ(o.app->answer({ "acme.logos", "files", "save", {}, &save, later }), std::nullopt);
    std::filesystem::path const nowhere = o.home.path() / "missing" / "copy.png";
    o.app->answer_folder(nowhere);
    ASSERT_EQ(answers.size(), 2u);
    auto const* failed = std::get_if<wendle_script::Answer::Failed>(&answers.back().kind);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->text.starts_with("couldn't save " + nowhere.string() + ": ")) << failed->text;
    EXPECT_FALSE(std::filesystem::exists(nowhere));

    // A plugin that wasn't given the permission is refused before anything
    // shows.
    auto plain = wendle_plugin::manifest::Manifest::parse(
        "id = \"acme.plain\"\nname = \"Plain\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n"
        "main = \"main.rn\"\n");
    ASSERT_TRUE(plain) << plain.error().front();
    o.app->plugins_mut().installed.push_back({ "/plugins/acme.plain", *plain, std::nullopt });
    o.app->plugins_mut().grants.approve(*plain);
    EXPECT_EQ(o.app->answer({ "acme.plain", "files", "save", {}, &save, later }),
        wendle_script::Answer::failed("Plain wasn't given permission to: save files on this computer, where you pick"));
    EXPECT_FALSE(o.app->asking());
    EXPECT_EQ(answers.size(), 2u);
}

} // namespace answer_tests
