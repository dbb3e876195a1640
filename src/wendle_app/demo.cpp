/*
 * Writes sample vaults from texts held as constants, builds a spinner drawing as a plugin value,
 * and registers such a value as an icon. Each writer ends in write_file, directly or through
 * write_all, and returns paths whether or not the writes worked. The texts name one another, as
 * links, embeds and board nodes, so a file name changed in a writer must change in the texts too.
 * Samples share names such as "Roadmap.md" and "Launch plan.md", so two of them written into one
 * folder replace each other's notes.
 */
#include "wendle_app/demo.hpp"

#include <array>
#include <fstream>
#include <initializer_list>
#include <utility>

#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/time.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_plugin/drawing.hpp"
#include "wendle_ui/icons/registry.hpp"

namespace wendle_app::demo {

namespace fs = std::filesystem;

namespace {

    using File = std::pair<std::string_view, std::string_view>;

    // Plain whole-file writes: the sample vault is fresh and nobody else has
    // it open. A file that can't be written keeps its place in the list.
    void write_file(fs::path const& path, std::string_view text)
    {
        // Binary mode keeps each line feed as one byte on Windows too, so the file holds exactly
        // the bytes of the text. If the open fails, for instance because the folder isn't there,
        // the write does nothing and no error is reported.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    // Goes through a u8string so that the name is read as UTF-8 on every platform; a path made
    // from plain chars would use the system's narrow encoding on Windows.
    fs::path under(fs::path const& folder, std::string_view name)
    {
        return folder / fs::path(std::u8string(name.begin(), name.end()));
    }

    // Returns one path per entry, in the order given, even after a failed write;
    // write_canvas_sample relies on this when it indexes the result. The entries are views, so
    // their texts must live until the call returns.
    Paths write_all(fs::path const& folder, std::initializer_list<File> files)
    {
        Paths written;
        for (auto const& [name, text] : files) {
            fs::path const path = under(folder, name);
            write_file(path, text);
            written.push_back(path);
        }
        return written;
    }

    // Links to "Roadmap" and "Pricing", which write_panels_sample puts beside it.
    constexpr std::string_view PANELS_LAUNCH_PLAN = R"(---
tags:
  - launch
  - planning
---
# Launch plan

What ships on the 30th, and who does what. It follows the [[Roadmap]], and the page people land on is [[Pricing]].

## Tasks

- [x] Freeze the feature list
- [x] Draft the release notes
- [ ] Record the demo video
- [ ] Update the pricing page
- [ ] Send the announcement to the mailing list

## Risks

The sync server needs a load test before signups open, and the demo video waits on the new onboarding.

## After the launch

Collect what people ask about in the first week, and fold the answers into the help pages before the next release.
)";

    // Written under the same name as the panels' plan, but with more properties: a list, plain
    // words, a date, a boolean, a number, a quoted link, a web address and a time.
    constexpr std::string_view LAUNCH_PLAN = R"(---
tags:
  - launch
  - planning
stage: review
due: 2026-09-30
done: false
rating: 4
color: teal
related: "[[Roadmap]]"
brief: https://example.com/briefs/launch
created: 2026-09-01T09:12:00Z
---
# Launch plan

What ships on the 30th, and who does what.

## Tasks

- [x] Freeze the feature list
- [x] Draft the release notes
- [ ] Record the demo video
- [ ] Send the announcement

## Risks

The sync server needs a load test before signups open.
)";

    // Each name serves as both file name and heading. The size is written out: a longer list
    // doesn't compile, while a shorter one leaves empty names at the end, which would be written
    // as ".md".
    constexpr std::array<std::string_view, 20> SHORT_NOTES { "Roadmap", "Pricing", "Weekly review", "Meeting notes",
        "Reading list", "Recipes", "Weekend in Eryri", "Ideas", "Journal", "Book notes", "Standup", "Design review",
        "Budget", "Home projects", "Gift ideas", "Podcasts", "Garden", "Workouts", "Interview questions", "Changelog" };

    // The "bars" block and "{{today}}" match what Bars and Today in demo/blocks.cpp look for. The
    // largest bar value is 4, so July gets the full 300 points and June, at 2, gets 150.
    constexpr std::string_view READING_LOG = R"(# Reading log

What I read this year, and what's next. Ask @[Vessa] for her list by {{today}}.

| Book | Rating |
| --- | --- |
| *Piranesi* | 5 |
| *The Dispossessed* | 5 |
| *Kindred* | 4 |

## By month

```bars
June: 2
July: 4
August: 3
September: 1
```

## Up next

- [ ] *A Psalm for the Wild-Built*
- [ ] **Station Eleven**, again
- [x] Return the library copy

## Spent on books

```ledger
; September
account Expenses:Books
  balance(42.50 USD) "two paperbacks" /* paid */
```

```mermaid
flowchart LR
  A[Read] --> B[Note] --> C[Review]
```
)";

    // The macro declared at the top is used near the end, in the formula for a point in the plane.
    // The last line's fraction has one argument where two are needed, so completing it would lose
    // the formula that fails to parse. The prices there test dollar signs that aren't math.
    constexpr std::string_view ORBITS = R"(---
math-macros:
  - \R = \mathbb{R}
---
# Orbits

Mass and energy are one thing, $E = mc^2$, and a body going round once every period $T$ has an angular speed of $\omega = \frac{2\pi}{T}$.

Kepler's third law ties the period to the size of the orbit, for a planet at distance $a$ from a star of mass $M$:

$$
T^2 = \frac{4\pi^2}{GM}\,a^3
$$

## Circular orbits at $r$

```math
\begin{aligned} v &= \sqrt{\frac{GM}{r}} \\ T &= 2\pi\sqrt{\frac{r^3}{GM}} \end{aligned}
```

```typst
In Typst's own math, a circular orbit's period is $T = 2 pi sqrt(r^3 / (G M))$, and in general
$ T^2 = (4 pi^2) / (G M) a^3 $
```

A point in the plane is any $x \in \R^n$ with $n = 2$; the sum $\sum_{n=1}^{\infty} \frac{1}{n^2}$ is $\frac{\pi^2}{6}$.

One half is $\frac{1}$ and prices like $20,000 and $30,000 stay text.
)";

    // The first table has a right-aligned and a centred column and one empty cell; the second has
    // long cells that need wrapping or a wide view.
    constexpr std::string_view READING_LIST = R"(# Reading list

Books for the winter, and who lent them.

| Book | Author | Pages | From |
| --- | --- | ---: | :---: |
| Piranesi | Susanna Clarke | 272 | Vessa |
| The Dispossessed | Ursula K. Le Guin | 387 |  |
| Kindred | Octavia E. Butler | 264 | Library |
| A Psalm for the Wild-Built | Becky Chambers | 160 | Vessa |

The library copy of *Kindred* goes back on the 12th.

## Who has what

| Book | Lent by | Where it is now | Before it goes back |
| --- | --- | --- | --- |
| Piranesi | Vessa, in March, who wants it back before the summer | On the shelf by the window, under the maps | Read the last halls again |
| Kindred | The library on Harbour Street | In the bag by the door | Return it on the 12th, with the other two |
)";

    // The "<% %>" parts are written out as they stand; nothing in the writer runs them.
    constexpr std::string_view MEETING_TEMPLATE = R"(---
template-for: Meetings
---
## <% tp.system.prompt("What's it about?", "Planning the spring release") %>

<% tp.date.now("dddd D MMMM") %>, with <% tp.system.suggester(["Vessa", "Joss", "The whole team"], ["Vessa", "Joss", "everyone"], false, "Who's it with?") %>.

- <% tp.file.cursor() %>
)";

    // Board node "f1" in PLANS points at this note by the name "Roadmap.md".
    constexpr std::string_view BOARD_ROADMAP = R"(# Roadmap

## Now

- Boards for planning
- A weather panel
- Export a board as a picture

## Next

- Search inside boards
)";

    // Tab-indented and without a final line feed, as a hand-kept board is.
    constexpr std::string_view PLANS
        = "{\n"
          "\t\"nodes\":[\n"
          "\t\t"
          R"({"id":"g1","type":"group","x":-80,"y":-130,"width":1180,"height":580,"label":"This week","color":"5"},)"
          "\n\t\t"
          R"({"id":"t1","type":"text","x":-40,"y":-70,"width":320,"height":240,"text":"# Ideas\n\nCards hold **markdown**, the way notes do.\n\n- [ ] Try a board\n- [x] Draw an arrow"},)"
          "\n\t\t"
          R"({"id":"f1","type":"file","x":360,"y":-70,"width":340,"height":380,"file":"Roadmap.md"},)"
          "\n\t\t"
          R"({"id":"t2","type":"text","x":-40,"y":230,"width":320,"height":120,"text":"Ship on the **30th**","color":"4"},)"
          "\n\t\t"
          R"({"id":"l1","type":"link","x":780,"y":-70,"width":280,"height":110,"url":"https://example.org/json-canvas/1.0/","color":"6"},)"
          "\n\t\t"
          R"({"id":"t3","type":"text","x":780,"y":530,"width":300,"height":110,"text":"> A weekend off, after"},)"
          "\n\t\t"
          R"({"id":"k1","type":"text","x":360,"y":500,"width":220,"height":160,"text":"Days to go: 2","wendle":{"card":"example.kitchen-sink/tally","data":{"count":2}}})"
          "\n\t],\n"
          "\t\"edges\":[\n"
          "\t\t"
          R"({"id":"e1","fromNode":"t1","fromSide":"right","toNode":"f1","toSide":"left","label":"plans"},)"
          "\n\t\t"
          R"({"id":"e2","fromNode":"f1","fromSide":"right","toNode":"l1","toSide":"left","color":"6"},)"
          "\n\t\t"
          R"({"id":"e3","fromNode":"t2","toNode":"t3","label":"later"})"
          "\n\t]\n"
          "}";

    // The edge finds its ends by id, so "a" and "b" must match the nodes. The first card spans x 0
    // to 220 and the second starts at 320, which leaves 100 for the arrow.
    constexpr std::string_view STEPS
        = "{\"nodes\":[\n        "
          R"({"id":"a","type":"text","text":"## Try it","x":0,"y":0,"width":220,"height":90,"color":"4"},)"
          "\n        "
          R"({"id":"b","type":"text","text":"Ship it","x":320,"y":0,"width":200,"height":90,"color":"5"})"
          "\n    "
          R"(],"edges":[{"id":"e","fromNode":"a","fromSide":"right","toNode":"b","toSide":"left"}]})";

    // The two embeds must match the file names used in write_drawing_sample.
    constexpr std::string_view IDEAS = R"(# Ideas

The flow, as drawn:

![[Sketch.excalidraw]]

Click it to draw on it. The steps, on a board:

![[Steps.canvas]]
)";

    // One toggle starts closed and the other open. In CommonMark a blank line ends this kind of
    // HTML block, so the list after the second summary is read as Markdown and not as raw HTML.
    constexpr std::string_view TRIP = R"(# Trip

## Packing

- Clothes
  - Boots
  - A coat
- Papers
  - Passport

<details>
<summary>Hotel booking</summary>

Room 12, two nights, breakfast at eight.

</details>

<details open>
<summary>Train times</summary>

- Out at 9:40
- Back at 18:05

</details>

## After

Write it up.
)";

    // Shared openings for the early versions in history_versions. HEADING ends with a blank line,
    // and PLACES ends right after a list item, so text added to it can carry on the list.
    constexpr std::string_view HEADING = "# Weekend in Eryri\n\n";
    constexpr std::string_view PLACES = "## Places\n\n- Yr Wyddfa, up the Pyg Track\n- Llyn Padarn\n";

    // Against the third version this drops Llyn Padarn and adds Portmeirion and the packing
    // section, so a comparison shows lines both removed and added.
    constexpr std::string_view WEEKEND_4 = R"(# Weekend in Eryri

Cottage booked, train too.

## Places

- Yr Wyddfa, up the Pyg Track
- Conwy Castle
- A day in Portmeirion

## Food

- Welsh cakes
- Bara brith

## Packing

- Walking boots
- Waterproofs
)";

    // Differs from WEEKEND_4 by one reworded sentence and one new food item. As the last version,
    // it is also the text of the note on disk.
    constexpr std::string_view WEEKEND_5 = R"(# Weekend in Eryri

Cottage and train booked.

## Places

- Yr Wyddfa, up the Pyg Track
- Conwy Castle
- A day in Portmeirion

## Food

- Welsh cakes
- Bara brith
- Cawl at the pub

## Packing

- Walking boots
- Waterproofs
)";

    // Used both as the name the versions are recorded under and as the file name, so that the two
    // stay together.
    constexpr std::string_view HISTORY_NOTE = "Weekend in Eryri.md";

} // namespace

Paths write_panels_sample(fs::path const& folder)
{
    return write_all(folder,
        {
            { "Roadmap.md", "# Roadmap\n\nWhat comes after the launch.\n" },
            { "Pricing.md", "# Pricing\n\nOne price, every device.\n" },
            { "Launch plan.md", PANELS_LAUNCH_PLAN },
        });
}

Paths write_sample_notes(fs::path const& folder)
{
    Paths written;
    for (std::string_view const name : SHORT_NOTES) {
        fs::path const path = under(folder, std::string(name) + ".md");
        // These texts are built at run time, so they are written one by one; the temporary string
        // lives until write_file returns.
        write_file(path, "# " + std::string(name) + "\n");
        written.push_back(path);
    }
    fs::path const plan = under(folder, "Launch plan.md");
    write_file(plan, LAUNCH_PLAN);
    written.push_back(plan);
    return written;
}

Paths write_markdown_sample(fs::path const& folder)
{
    return write_all(folder, { { "Reading log.md", READING_LOG } });
}

Paths write_math_sample(fs::path const& folder)
{
    return write_all(folder, { { "Orbits.md", ORBITS } });
}

Paths write_table_sample(fs::path const& folder)
{
    return write_all(folder, { { "Reading list.md", READING_LIST } });
}

Paths write_template_sample(fs::path const& folder)
{
    Paths written = write_all(folder, { { "Standup.md", "# Standup\n\n" } });
    std::error_code ignored;
    // write_file makes no folders, so this has to come before the template is written. A failure
    // is dropped here: the template then isn't written either, but its path is still listed.
    fs::create_directories(folder / "Templates", ignored);
    fs::path const meeting = folder / "Templates" / "Meeting.md";
    write_file(meeting, MEETING_TEMPLATE);
    written.push_back(meeting);
    return written;
}

Paths write_canvas_sample(fs::path const& folder)
{
    Paths const written = write_all(folder, { { "Roadmap.md", BOARD_ROADMAP }, { "Plans.canvas", PLANS } });
    // The note is written first, so it is there by the time the board that shows it exists. The
    // result is then swapped to put the board first.
    return { written[1], written[0] };
}

Paths write_drawing_sample(fs::path const& folder)
{
    using wendle_core::excalidraw::Element;
    using Kind = wendle_core::excalidraw::Kind;
    wendle_core::excalidraw::Drawing drawing;
    // Sets the fill that the three closed shapes share; the arrow and the label are built
    // separately and keep the fill that create gives them.
    auto shape = [](Kind::Tag kind, float x, float y, float w, float h, std::string_view fill) {
        Element e = Element::create(kind, x, y, w, h);
        e.background_color = fill;
        e.fill_style = "hachure";
        return e;
    };
    drawing.elements.push_back(shape(Kind::Rectangle, 0, 0, 200, 110, "#a5d8ff"));
    drawing.elements.push_back(shape(Kind::Ellipse, 320, 10, 170, 100, "#b2f2bb"));
    drawing.elements.push_back(shape(Kind::Diamond, 160, 190, 180, 120, "#ffec99"));
    // Runs from x 205 to 315, just inside the gap between the rectangle's right edge at 200 and
    // the ellipse's left edge at 320. The points are relative to the element's own corner, so the
    // second one repeats the width of 110.
    Element arrow = Element::create(Kind::Arrow, 205, 55, 110, 0);
    arrow.points = { { 0, 0 }, { 110, 0 } };
    arrow.end_arrowhead = "arrow";
    drawing.elements.push_back(std::move(arrow));
    // Centred across the rectangle: 40 plus half of 120 is 100, the middle of its 200.
    Element label = Element::create(Kind::Text, 40, 40, 120, 25);
    label.text = "Idea";
    label.font_size = 20;
    drawing.elements.push_back(std::move(label));

    fs::path const sketch = folder / "Sketch.excalidraw";
    write_file(sketch, drawing.to_json());
    // Left out of the result because it is seen only through its embed in the ideas note.
    write_file(folder / "Steps.canvas", STEPS);
    fs::path const ideas = folder / "Ideas.md";
    write_file(ideas, IDEAS);
    return { ideas, sketch };
}

Paths write_toggles_sample(fs::path const& folder)
{
    return write_all(folder, { { "Trip.md", TRIP } });
}

std::vector<Version> history_versions()
{
    std::string const first = std::string(HEADING) + "Cottage booked.\n";
    // Ages fall from four days to fifteen minutes, through 49 hours, a little over 24 hours and 90
    // minutes. Keep them falling and the newest last: write_history_sample records in this order
    // and takes the last text as the current note.
    return {
        { first, 345'600 },
        { first + "\n" + std::string(PLACES), 176'400 },
        { std::string(HEADING) + "Cottage booked, train too.\n\n" + std::string(PLACES)
                + "- Conwy Castle\n\n## Food\n\n- Welsh cakes\n- Bara brith\n",
            87'000 },
        { std::string(WEEKEND_4), 5'400 },
        { std::string(WEEKEND_5), 900 },
    };
}

// Needs a now of at least 345'600, the largest age, because the subtraction is unsigned and would
// wrap below that. With now at 1'000'000 the versions are recorded at 654'400, 823'600, 913'000,
// 994'600 and 999'100.
Paths write_history_sample(fs::path const& folder, std::uint64_t now)
{
    auto history = wendle_core::history::History::new_in(std::make_shared<wendle_fs::disk::DiskFs>(folder), "preview");
    std::vector<Version> const versions = history_versions();
    for (Version const& version : versions) {
        // A version that can't be kept is passed over; the note still shows.
        (void)history.record(HISTORY_NOTE, version.text, now - version.age, wendle_core::history::Force::Yes);
    }
    fs::path const note = under(folder, HISTORY_NOTE);
    // The note gets the newest version's text, so the file and the end of its history agree.
    write_file(note, versions.back().text);
    return { note };
}

Paths write_history_sample(fs::path const& folder)
{
    return write_history_sample(folder, wendle_core::time::now_secs());
}

wendle_plugin::store::Value spinner_drawing()
{
    using wendle_plugin::store::Value;
    auto at = [](double x, double y) { return Value(Value::List { Value(x), Value(y) }); };
    // The origin is the same point as the centre of the arc, so the ring turns in place and
    // doesn't swing around.
    Value::Table turning {
        { "kind", "spin" },
        { "origin", at(8, 8) },
        { "period", Value(1.5) },
    };
    // Only the arc carries the motion, which is why the dot stays still. The arc's radius is an
    // integer value and the dot's a floating one, so the reader meets both kinds of number.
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
    // Reading comes before registering, so a drawing that doesn't read returns early as
    // InvalidInput with the reader's reason, and the registry isn't touched.
    auto parts = wendle_plugin::drawing::from_value(drawing);
    if (!parts)
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput, std::move(parts).error());
    return wendle_ui::icons::register_drawn(name, wendle_ui::canvas::Canvas { std::move(*parts) }, fallback);
}

} // namespace wendle_app::demo
