#pragma once
// The grammars and query files of the built-in languages, as the pinned grammar
// packages publish them. The build generates the definitions from the packages
// (cmake/grammars.cmake).

#include <tree_sitter/api.h>

#include <string_view>

namespace wendle_editor::highlight::files {

extern std::string_view const rust_highlights;
extern std::string_view const rust_injections;
extern std::string_view const python_highlights;
extern std::string_view const javascript_highlights;
extern std::string_view const javascript_jsx;
extern std::string_view const javascript_locals;
extern std::string_view const typescript_highlights;
extern std::string_view const typescript_locals;
extern std::string_view const json_highlights;
extern std::string_view const toml_highlights;
extern std::string_view const bash_highlights;
extern std::string_view const yaml_highlights;
extern std::string_view const c_highlights;
extern std::string_view const cpp_highlights;
extern std::string_view const go_highlights;
extern std::string_view const zig_highlights;

TSLanguage const* rust();
TSLanguage const* python();
TSLanguage const* javascript();
TSLanguage const* typescript();
TSLanguage const* tsx();
TSLanguage const* json();
TSLanguage const* toml();
TSLanguage const* bash();
TSLanguage const* yaml();
TSLanguage const* c();
TSLanguage const* cpp();
TSLanguage const* go();
TSLanguage const* zig();

} // namespace wendle_editor::highlight::files
