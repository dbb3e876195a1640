/*
 * Builds one fixed page value out of nested tables and lists, with sample data for the parts of a
 * plugin's view. Small helpers make the repeated shapes: part adds the kind to a table, while
 * action, figure and card make tables without one, which sit inside a part. Four functions each
 * return a list of parts, and gallery joins these under the page's view. No state is kept, so each
 * call builds the same value afresh.
 */
#include "wendle_ui/plugin_view/gallery.hpp"

#include <string>
#include <utility>

namespace wendle_ui::plugin_view {

using wendle_plugin::store::Value;

namespace {

    // Takes the table by value, so the kind can be added and the whole moved into the result
    // without touching anything of the caller's. The kind is written last and replaces an entry
    // already stored under that key.
    Value part(std::string kind, Value::Table rest)
    {
        rest["kind"] = Value(std::move(kind));
        return Value(std::move(rest));
    }

    // Keeps the order given, which matters where another list runs alongside, as the labels of the
    // bars do with their values. No items give an empty list, not an absent value.
    Value texts(std::initializer_list<char const*> items)
    {
        Value::List list;
        for (char const* item : items)
            list.emplace_back(item);
        return Value(std::move(list));
    }

    // The parameter type turns whole numbers into doubles, so 30 beside 12.5 is stored as the same
    // type as its neighbour.
    Value numbers(std::initializer_list<double> items)
    {
        Value::List list;
        for (double item : items)
            list.emplace_back(item);
        return Value(std::move(list));
    }

    // One small button for the "actions" list of a row, fold or check. It has no kind, since its
    // place in that list says what it is. All four keys are written each time, `lit` also when it
    // is false.
    Value action(char const* icon, char const* target, char const* tip, bool lit)
    {
        return Value(Value::Table { { "icon", icon }, { "target", target }, { "tip", tip }, { "lit", lit } });
    }

    // Shared by the metrics and the tiles, which use the same four keys. The value is text that is
    // already formatted, such as "1.2k" or "12 days", so nothing can be reckoned from it.
    Value figure(char const* label, char const* value, char const* icon, char const* detail)
    {
        return Value(Value::Table { { "label", label }, { "value", value }, { "icon", icon }, { "detail", detail } });
    }

    // The innermost level of the lanes part: a lane's table holds a title and a list of these
    // under "cards".
    Value card(char const* text, bool done)
    {
        return Value(Value::Table { { "text", text }, { "done", done } });
    }

    // Parts that are there to be read: none of them has a target or a command.
    Value text_parts()
    {
        // The second entry is a bare string among tables, so a reader of this list has to take
        // both forms. The columns hold five facts so that they can wrap: by the rule of
        // column_rows, a width of 520 gives (520 + 12) / (160 + 12) = 3.09, so a row of three and
        // then a row of two.
        return Value(Value::List {
            part("caption", { { "text", "Reading" } }),
            Value("A bare text is a note."),
            part("note", { { "text", "312 words written today" }, { "color", "accent" }, { "icon", "bulb" } }),
            part("header",
                { { "title", "Weekly review" }, { "subtitle", "Every Friday at five" }, { "icon", "calendar" } }),
            part("fact", { { "icon", "clock" }, { "name", "Last run" }, { "value", "2 minutes ago" } }),
            part("markdown", { { "text", "Some **bold** words and a `code` span." } }),
            part("code",
                { { "text", "fn greet(name: &str) -> String {\n    format!(\"hello {name}\")\n}" },
                    { "language", "rust" }, { "numbers", true } }),
            part("divider", {}),
            part("columns",
                { { "min", 160.0 }, { "gap", 12.0 },
                    { "items",
                        Value::List {
                            part("fact", { { "name", "Notes" }, { "value", "1,204" } }),
                            part("fact", { { "name", "Tags" }, { "value", "38" } }),
                            part("fact", { { "name", "Links" }, { "value", "5,410" } }),
                            part("fact", { { "name", "Folders" }, { "value", "12" } }),
                            part("fact", { { "name", "Pictures" }, { "value", "77" } }),
                        } } }),
        });
    }

    // Rows, a block, an empty state and folds. Targets are plain strings, and an action carries
    // its own, apart from that of the row it sits on.
    Value row_parts()
    {
        // The three rows differ in what they carry: no target at all, a target with two actions,
        // and a command in place of a target. One action is lit and the other is not. The folds
        // come as a pair, open and closed, and the closed one still sends its items, so its
        // content is in the value whatever its state.
        return Value(Value::List {
            part("caption", { { "text", "Rows" } }),
            part("row", { { "text", "A row that only shows" } }),
            part("row",
                { { "text", "Inbox" }, { "icon", "folder" }, { "hint", "12" }, { "target", "open:inbox" },
                    { "actions",
                        Value::List { action("star", "star:inbox", "Favourite", true),
                            action("trash", "remove:inbox", "Remove", false) } } }),
            part("row", { { "text", "New note" }, { "icon", "plus" }, { "command", "new-note" } }),
            part("block",
                { { "title", "Reading list" }, { "icon", "list" }, { "subtitle", "3 to go" },
                    { "lines", texts({ "Finish chapter four", "Write a summary" }) }, { "target", "open:reading" } }),
            part("empty",
                { { "title", "Nothing due" }, { "icon", "check" }, { "body", "Tasks with a date show up here." },
                    { "action", "Add a task" }, { "target", "add-task" } }),
            part("fold",
                { { "title", "Open fold" }, { "icon", "folder" }, { "hint", "2 items" }, { "open", true },
                    { "actions", Value::List { action("plus", "fold:add", "Add", false) } },
                    { "items", Value::List { part("note", { { "text", "Inside the open fold." } }) } } }),
            part("fold",
                { { "title", "Closed fold" }, { "open", false },
                    { "items", Value::List { part("note", { { "text", "Inside the closed fold." } }) } } }),
        });
    }

    // Parts a user can work. Each names a target, except the caption and the columns that merely
    // hold buttons.
    Value control_parts()
    {
        // Keeps the five tone samples to the same three keys, so they differ in nothing but label,
        // tone and target. The "Sync now" button is written out below because it also has an icon
        // and a command.
        auto button = [](char const* label, char const* tone, char const* target) {
            return part("button", { { "label", label }, { "tone", tone }, { "target", target } });
        };
        // Both states of a check are here, the done one with an action beside it. The selected
        // entries are spelled std::int64_t, as they are places in a list, unlike the double
        // literals used for min and gap. The lanes go three levels down: a list of lanes, each
        // with its list of cards, each card a table; these inner tables have no kind.
        return Value(Value::List {
            part("caption", { { "text", "Controls" } }),
            part("columns",
                { { "min", 110.0 }, { "gap", 8.0 },
                    { "items",
                        Value::List { button("Plain", "plain", "tone:plain"), button("Soft", "soft", "tone:soft"),
                            button("Primary", "primary", "tone:primary"), button("Danger", "danger", "tone:danger"),
                            button("Tag", "tag", "tone:tag") } } }),
            part("button",
                { { "label", "Sync now" }, { "icon", "clock" }, { "target", "sync" }, { "command", "sync-all" },
                    { "tone", "primary" } }),
            part("switch",
                { { "label", "Enabled" }, { "hint", "Runs every hour" }, { "on", true }, { "target", "enabled" } }),
            part("check", { { "text", "Water the plants" }, { "done", false }, { "target", "task:plants" } }),
            part("check",
                { { "text", "Call the bank" }, { "done", true }, { "target", "task:bank" },
                    { "actions", Value::List { action("trash", "task:bank:remove", "Remove", false) } } }),
            part("input", { { "hint", "Add a task" }, { "target", "new-task" } }),
            part("select",
                { { "options", texts({ "Daily", "Weekly", "Monthly" }) }, { "selected", std::int64_t { 1 } },
                    { "target", "every" } }),
            part("segmented",
                { { "options", texts({ "List", "Board", "Calendar" }) }, { "selected", std::int64_t { 0 } },
                    { "target", "layout" } }),
            part("chips", { { "chips", texts({ "#work", "#home", "later" }) }, { "target", "tags" } }),
            part("lanes",
                { { "lanes",
                      Value::List {
                          Value(Value::Table { { "title", "To do" },
                              { "cards",
                                  Value::List { card("Draft the outline", false), card("Ask for review", false) } } }),
                          Value(Value::Table {
                              { "title", "Done" }, { "cards", Value::List { card("Pick a title", true) } } }),
                      } },
                    { "adds", "Add a card" }, { "target", "board" } }),
        });
    }

    // Figures and charts. Stats, metrics and tiles get ready-made text, while bars, sparkline,
    // progress and range get numbers that still have to be scaled.
    Value data_parts()
    {
        // The bars name no maximum, so by the rule of bars_chart the highest value, 42, fills the
        // height and the 7 reaches a sixth of it. The two ranges differ in their bounds: 12.34
        // lies at 0.1234 of 0 to 100, and 6.5 at 2.5 / 6 = 0.417 of 4 to 10. The twelve tiles run
        // past one week, so their labels repeat and cannot serve as keys.
        return Value(Value::List {
            part("caption", { { "text", "Figures" } }),
            part("stats",
                { { "items",
                    Value::List { texts({ "1,204", "notes" }), texts({ "38", "tags" }), texts({ "12", "today" }) } } }),
            part("metrics",
                { { "items",
                    Value::List { figure("Words", "48,210", "pen", "+1,204 this week"),
                        figure("Streak", "12 days", "bell", "best 30"), figure("Links", "5,410", "link", "12 broken"),
                        figure("Tasks", "18", "check", "4 due") } } }),
            part("tiles",
                { { "items",
                    Value::List { figure("Mon", "1.2k", "sun", "words"), figure("Tue", "940", "cloud", "words"),
                        figure("Wed", "2.1k", "sun", "words"), figure("Thu", "610", "cloud", "words"),
                        figure("Fri", "1.8k", "sun", "words"), figure("Sat", "90", "moon", "words"),
                        figure("Sun", "40", "moon", "words"), figure("Mon", "1.5k", "sun", "words"),
                        figure("Tue", "1.1k", "sun", "words"), figure("Wed", "700", "cloud", "words"),
                        figure("Thu", "1.3k", "sun", "words"), figure("Fri", "2.4k", "sun", "words") } } }),
            part("bars",
                { { "values", numbers({ 12.5, 30, 18, 42, 7, 25, 33 }) },
                    { "labels", texts({ "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" }) }, { "unit", "ms" } }),
            part("sparkline", { { "values", numbers({ 3, 5, 4, 8, 6, 9, 12, 10, 14 }) }, { "unit", "notes" } }),
            part("progress", { { "value", 0.62 } }),
            part("range",
                { { "label", "Focus" }, { "low", 12.34 }, { "high", 68.0 }, { "min", 0.0 }, { "max", 100.0 },
                    { "unit", "%" }, { "mark", 40.0 }, { "hint", "goal" } }),
            part("range",
                { { "label", "Sleep" }, { "low", 6.5 }, { "high", 8.25 }, { "min", 4.0 }, { "max", 10.0 },
                    { "unit", "h" }, { "icon", "moon" }, { "color", "brand" } }),
            part("columns",
                { { "min", 60.0 }, { "gap", 6.0 },
                    { "items",
                        Value::List { part("pill", { { "text", "plain" }, { "tone", "plain" } }),
                            part("pill", { { "text", "soft" }, { "tone", "soft" } }),
                            part("pill", { { "text", "primary" }, { "tone", "primary" } }),
                            part("pill", { { "text", "danger" }, { "tone", "danger" } }),
                            part("pill", { { "text", "tag" }, { "tone", "tag" } }) } } }),
            part("Zebra", { { "text", "stripes" } }),
        });
    }

} // namespace

Value gallery()
{
    // Ends up with four entries, one list for each group, not one flat run of parts.
    Value::List body;
    // The groups come out in the order written here, which is the order of the page. Elements of a
    // braced list are const, so each group is copied into the body and cannot be moved.
    for (Value const& group : { text_parts(), row_parts(), control_parts(), data_parts() })
        body.push_back(group);
    // The body is moved in last and is not used again. The icon "logo" is one of the plugin's own,
    // so the page has to be read as belonging to GALLERY_PLUGIN.
    return part("page",
        { { "icon", "logo" }, { "title", "Plugin gallery" },
            { "message", "Every part a plugin's view can hold, drawn the way a plugin would see it." },
            { "view", Value(std::move(body)) } });
}

} // namespace wendle_ui::plugin_view
