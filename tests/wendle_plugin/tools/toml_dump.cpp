// Reads TOML files with the plugins' reader and writes what it read as
// tagged JSON, for a script to compare with python3's tomllib:
//   toml_dump CORPUS RESULTS            each framed document of CORPUS gives a line of RESULTS
//   toml_dump render CORPUS COUNT SEED  writes COUNT random stores as a framed CORPUS
#include "random_value.hpp"
#include "wendle_plugin/toml/document.hpp"
#include "wendle_plugin/toml/write.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace wendle_plugin;

void append_json_string(std::string& out, std::string_view text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative; they would pass the test for
        // control characters and index HEX below its start.
        auto const byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\u00";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

// The type goes in unescaped, so it has to be a plain word. The value is a JSON string even for
// numbers, as in {"type":"integer","value":"-3"}, so no JSON reader can round a 64-bit integer.
void tagged(std::string& out, std::string_view type, std::string_view value)
{
    out += "{\"type\":\"";
    out += type;
    out += "\",\"value\":";
    append_json_string(out, value);
    out += '}';
}

// Scalars become tagged objects, while arrays and tables become plain JSON ones and recurse. A
// table with the keys type and value can't be mistaken for a scalar: its members are objects or
// arrays, where a scalar's are strings.
void dump(std::string& out, toml::Node const& node)
{
    std::visit(
        [&out](auto const& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                tagged(out, "string", value);
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
                tagged(out, "integer", std::to_string(value));
            } else if constexpr (std::is_same_v<T, double>) {
                std::string text;
                toml::append_float(text, value);
                tagged(out, "float", text);
            } else if constexpr (std::is_same_v<T, bool>) {
                tagged(out, "bool", value ? "true" : "false");
            } else if constexpr (std::is_same_v<T, toml::DateTime>) {
                // Indexed by the number behind DateKind, so the names have to stay in the order of
                // its enumerators, and a new kind needs a name here.
                static constexpr std::string_view NAMES[]
                    = { "datetime", "datetime-local", "date-local", "time-local" };
                tagged(out, NAMES[static_cast<int>(value.kind)], value.text);
            } else if constexpr (std::is_same_v<T, toml::Array>) {
                out += '[';
                for (std::size_t i = 0; i < value.size(); ++i) {
                    if (i > 0)
                        out += ',';
                    dump(out, value[i]);
                }
                out += ']';
            } else {
                // Whatever matched no branch above is walked as pairs of key and node, so a new
                // kind of another shape needs its own branch.
                out += '{';
                bool first = true;
                for (auto const& [key, element] : value) {
                    if (!first)
                        out += ',';
                    first = false;
                    append_json_string(out, key);
                    out += ':';
                    dump(out, element);
                }
                out += '}';
            }
        },
        node.value);
}

std::string read(std::filesystem::path const& path)
{
    // Binary mode keeps the bytes as they are on disk; translated line ends would throw off the
    // byte lengths that frame the corpus.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(std::filesystem::path const& path, std::string const& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3) {
        // Documents as "{length}\n{bytes}" one after another; one JSON line each.
        std::string const corpus = read(argv[1]);
        std::string out;
        // The loop moves at itself, past one whole frame a turn. For "5\na = 1", line is 1, length
        // is 5, the text starts at 2 and at becomes 7, the end.
        for (std::size_t at = 0; at < corpus.size();) {
            std::size_t const line = corpus.find('\n', at);
            std::size_t const length = std::stoul(corpus.substr(at, line - at));
            std::string_view const text = std::string_view(corpus).substr(line + 1, length);
            at = line + 1 + length;
            auto const document = toml::parse(text);
            if (document) {
                out += "{\"ok\":";
                dump(out, toml::Node { *document });
                out += '}';
            } else {
                out += "{\"error\":";
                append_json_string(out, document.error().message());
                out += '}';
            }
            // A refused document gets its line too, and line feeds inside texts are escaped, so
            // line n of the results answers document n of the corpus.
            out += '\n';
        }
        write(argv[2], out);
        return 0;
    }
    if (argc == 5 && std::string_view(argv[1]) == "render") {
        // COUNT random stores in the same framing.
        int const count = std::stoi(argv[3]);
        // Made once for the whole run, so each store goes on from where the last one stopped.
        testing::RandomValues random(std::stoull(argv[4]));
        std::string out;
        for (int i = 0; i < count; ++i) {
            store::Store store;
            store.data = std::get<store::Value::Table>(random.table(0).value);
            store.version = "1.0.0";
            std::string const text = store.to_text();
            // The length counts bytes and nothing follows the text: the next frame's length starts
            // right after it, as the reading loop above expects.
            out += std::to_string(text.size()) + "\n" + text;
        }
        write(argv[2], out);
        return 0;
    }
    std::cerr << "usage: toml_dump CORPUS RESULTS | toml_dump render CORPUS COUNT SEED\n";
    return 2;
}
