#include "wendle_app/demo.hpp"

#include <fstream>
#include <initializer_list>
#include <utility>

#include "wendle_plugin/drawing.hpp"
#include "wendle_ui/icons/registry.hpp"

namespace wendle_app::demo {

namespace fs = std::filesystem;

namespace {

    using File = std::pair<std::string_view, std::string_view>;

    // Plain writes: the sample vault is fresh, nobody else has it open.
    Paths write_all(fs::path const& folder, std::initializer_list<File> files)
    {
        Paths written;
        for (auto const& [name, text] : files) {
            fs::path const path = folder / fs::path(std::u8string(name.begin(), name.end()));
            std::error_code error;
            fs::create_directories(path.parent_path(), error);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            out.close();
            if (out)
                written.push_back(path);
        }
        return written;
    }

    constexpr std::string_view LAUNCH_PLAN = R"(---
tags:
  - launch
  - planning
---
# Launch plan

Everything that has to happen before the doors open. What comes next lives in [[Roadmap]], and the numbers we settled on are in [[Pricing]].

## Tasks

- [x] Write the announcement
- [x] Record the walkthrough video
- [ ] Send the beta testers a thank-you note
- [ ] Turn on the download page
- [ ] Post the announcement at nine in the morning

## Risks

The download server may struggle in the first hour; keep the mirrors ready.

## After the launch

Read every reply, collect the questions that come up twice, and answer them in the guide.
)";

} // namespace

Paths write_panels_sample(fs::path const& folder)
{
    return write_all(folder,
        {
            { "Roadmap.md", "# Roadmap\n\nWhat comes after the launch.\n" },
            { "Pricing.md", "# Pricing\n\nOne price, every device.\n" },
            { "Launch plan.md", LAUNCH_PLAN },
        });
}

Paths write_sample_notes(fs::path const& folder)
{
    return write_all(folder,
        {
            { "Projects/Garden.md",
                "---\nstatus: growing\ntags: [outdoors]\n---\n# Garden\n\nTomatoes by the fence, herbs near the door. "
                "See [[Reading list]] for the book on soil.\n\n- [x] Order seeds\n- [ ] Fix the gate\n" },
            { "Projects/Kitchen.md",
                "# Kitchen\n\nNew shelves above the sink. Measure twice: #home\n\n| Part | Count |\n|---|---|\n"
                "| Brackets | 6 |\n| Boards | 3 |\n" },
            { "Reading list.md",
                "# Reading list\n\n1. *The Soil Will Save Us*\n2. **Braiding Sweetgrass**\n3. `man 7 regex`, again\n" },
            { "Welcome.md",
                "# Welcome\n\nThese notes are samples: change them, they live in a temporary folder.\n\n"
                "> [!tip] Links\n> [[Garden]] and [[Kitchen]] link back here.\n" },
        });
}

Paths write_markdown_sample(fs::path const& folder)
{
    return write_all(folder,
        {
            { "Markdown.md",
                "# Markdown, shown as you write it\n\nText with **bold**, *italic*, ~~struck~~, `code` and a "
                "[[Welcome|link]]. Ask @[Sam] about the #release.\n\n## Lists\n\n- One\n  - One and a half\n- Two\n"
                "- [ ] A task\n- [x] A done one\n\n> A quote that runs on long enough to wrap onto a second line in "
                "a narrow window.\n\n> [!note] A callout\n> With a body.\n\n```ledger\n2024-01-05 Market\n"
                "    Food:Vegetables   12.40\n    Cash\n```\n\n```mermaid\ngraph LR\n  Idea --> Draft --> Note\n"
                "```\n\n---\n\nThe end.\n" },
            { "Welcome.md", "# Welcome\n\nLinked from the markdown sample.\n" },
        });
}

Paths write_math_sample(fs::path const& folder)
{
    return write_all(folder,
        {
            { "Math.md",
                "# Math\n\nEuler's identity $e^{i\\pi} + 1 = 0$ sits in a sentence.\n\n$$\n"
                "\\int_0^\\infty e^{-x^2}\\,dx = \\frac{\\sqrt{\\pi}}{2}\n$$\n\nThis one doesn't parse: "
                "$\\frac{1}{$.\n" },
        });
}

Paths write_table_sample(fs::path const& folder)
{
    return write_all(folder,
        {
            { "Table.md",
                "# Tea\n\n| Name | Kind | Steep |\n|---|---|---:|\n| Sencha | Green | 1 min |\n"
                "| Kindred | Black | 4 min |\n| Silver Needle | White | 3 min |\n\nBrew below boiling for the "
                "green ones.\n" },
        });
}

Paths write_template_sample(fs::path const& folder)
{
    return write_all(folder,
        {
            { "Meeting.md", "# Meeting\n\n" },
            { "Templates/Meeting notes.md",
                "## <% tp.system.prompt(\"Who came?\") %>\n\nKind: <% tp.system.suggester([\"Weekly\", \"Planning\", "
                "\"Looking back\"], [\"weekly\", \"planning\", \"retro\"], false, \"What kind of meeting?\") %>\n\n"
                "Date: {{date}}\n\n### Decisions\n\n- \n\n### Next steps\n\n- [ ] \n" },
        });
}

Paths write_canvas_sample(fs::path const& folder)
{
    Paths written = write_all(folder,
        {
            { "Plan.canvas",
                R"({"nodes":[)"
                R"({"id":"a","type":"text","text":"# Launch\nThe plan on one page.","x":0,"y":0,"width":260,"height":120},)"
                R"({"id":"b","type":"file","file":"Notes on the plan.md","x":360,"y":0,"width":300,"height":200},)"
                R"({"id":"c","type":"link","url":"https://example.org","x":0,"y":200,"width":260,"height":80},)"
                R"({"id":"g","type":"group","label":"Later","x":-40,"y":320,"width":740,"height":200}],)"
                R"("edges":[{"id":"e1","fromNode":"a","fromSide":"right","toNode":"b","toSide":"left"},)"
                R"({"id":"e2","fromNode":"a","fromSide":"bottom","toNode":"c","toSide":"top"}]})"
                "\n" },
            { "Notes on the plan.md", "# Notes on the plan\n\nShown on a card of the board.\n" },
        });
    std::erase_if(written, [](fs::path const& p) { return p.extension() != ".canvas"; });
    return written;
}

Paths write_drawing_sample(fs::path const& folder)
{
    return write_all(folder,
        {
            { "Sketch.excalidraw",
                R"({"type":"excalidraw","version":2,"source":"wendle","elements":[)"
                R"({"id":"r","type":"rectangle","x":40,"y":40,"width":220,"height":120,"strokeColor":"#1e1e1e",)"
                R"("backgroundColor":"#a5d8ff","fillStyle":"hachure","strokeWidth":2,"roughness":1,"opacity":100,)"
                R"("seed":7,"angle":0}],"appState":{"viewBackgroundColor":"#ffffff"},"files":{}})"
                "\n" },
            { "Sketch notes.md", "# Sketch notes\n\nThe sketch, as the note shows it:\n\n![[Sketch.excalidraw]]\n" },
        });
}

Paths write_toggles_sample(fs::path const& folder)
{
    return write_all(folder,
        {
            { "Folding.md",
                "# Folding\n\n## A heading that folds\n\nText under it.\n\n- A list\n  - with items\n    - under "
                "items\n"
                "- and back\n\n> [!note]- A toggle, closed\n> Hidden until opened.\n\n> [!tip]+ A toggle, open\n"
                "> Shown.\n" },
        });
}

Paths write_history_sample(fs::path const& folder)
{
    return write_all(folder,
        {
            { "Journal.md",
                "# Journal\n\nMonday: started the garden plan.\nTuesday: the seeds came.\nWednesday: it rained.\n" },
        });
}

wendle_plugin::store::Value spinner_drawing()
{
    using wendle_plugin::store::Value;
    auto at = [](double x, double y) { return Value(Value::List { Value(x), Value(y) }); };
    Value::Table turning {
        { "kind", "spin" },
        { "origin", at(8, 8) },
        { "period", Value(1.5) },
    };
    return Value(Value::List {
        Value(Value::Table { { "kind", "arc" }, { "center", at(8, 8) }, { "radius", Value(std::int64_t { 6 }) },
            { "start", Value(0.0) }, { "sweep", Value(4.4) }, { "width", Value(2.0) },
            { "motion", Value(std::move(turning)) } }),
        Value(Value::Table { { "kind", "dot" }, { "center", at(8, 8) }, { "radius", Value(1.75) } }),
    });
}

wendle_shared::Result<wendle_ui::icons::Icon> drawn_icon(
    std::string_view name, wendle_plugin::store::Value const& drawing, wendle_ui::icons::Icon fallback)
{
    auto parts = wendle_plugin::drawing::from_value(drawing);
    if (!parts)
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput, std::move(parts).error());
    return wendle_ui::icons::register_drawn(name, wendle_ui::canvas::Canvas { std::move(*parts) }, fallback);
}

} // namespace wendle_app::demo
