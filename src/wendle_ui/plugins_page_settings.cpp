// One plugin's own settings page: a row per setting with a control by its
// kind, each change checked and kept in the plugin's store file (secret
// texts in the keychain), and the application told which key changed.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_plugin/settings.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_shared/color.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/plugins_page.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::plugins_page {

using gui::Rect;
using icons::Icon;
using wendle_plugin::settings::SettingKind;
using wendle_plugin::settings::SettingSpec;
using wendle_plugin::store::Store;
using wendle_plugin::store::Value;

std::int64_t rounded(double x)
{
    if (std::isnan(x))
        return 0;
    double const r = std::round(x); // halves away from zero
    // 2^63 is the first double past the largest int64.
    if (r >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

std::optional<double> number_text(std::string_view text)
{
    text = wendle_shared::utf8::trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double x = 0.0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), x);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(x))
        return std::nullopt;
    return x;
}

std::optional<std::int64_t> integer_text(std::string_view text)
{
    std::optional<double> const x = number_text(text);
    if (!x)
        return std::nullopt;
    return rounded(*x);
}

std::string color_text(gui::Color32 colour)
{
    std::uint8_t channels[4] {};
    colour.to_unmultiplied(channels);
    return wendle_shared::color::to_hex_alpha({ channels[0], channels[1], channels[2], channels[3] });
}

std::string unreadable_note(std::string_view error)
{
    return fmt::format("Its store can't be read ({}), so nothing here is saved until it's fixed or removed.", error);
}

bool shown(SettingSpec const& spec, std::span<SettingSpec const> specs, Store const& store)
{
    if (!spec.visible_if)
        return true;
    for (SettingSpec const& other : specs)
        if (other.key == *spec.visible_if && other.kind.as<SettingKind::Switch>()) {
            Value const value = store.setting(other);
            bool const* on = std::get_if<bool>(&value.value);
            return on && *on;
        }
    return true;
}

namespace store_file {

    // What tells a store file's versions apart: a second write within the
    // clock's tick keeps the time but rarely the size.
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time {};
        bool operator==(Stamp const&) const = default;
    };

    Stamp stamp_of(std::filesystem::path const& path)
    {
        std::error_code error;
        Stamp stamp;
        stamp.size = std::filesystem::file_size(path, error);
        if (error)
            return {};
        stamp.time = std::filesystem::last_write_time(path, error);
        stamp.exists = !error;
        return stamp;
    }

} // namespace store_file

namespace {

    double number_of(Value const& value)
    {
        if (auto const* n = std::get_if<std::int64_t>(&value.value))
            return static_cast<double>(*n);
        if (auto const* x = std::get_if<double>(&value.value))
            return *x;
        return 0.0;
    }

    std::string text_of(Value const& value)
    {
        return std::string(value.as_str().value_or(""));
    }

    std::string shown_text(Value const& value)
    {
        if (std::holds_alternative<std::int64_t>(value.value) || std::holds_alternative<double>(value.value))
            return wendle_plugin::settings::decimal(number_of(value));
        return text_of(value);
    }

    Icon icon_of(SettingKind const& kind)
    {
        return std::visit(
            [](auto const& k) {
                using K = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<K, SettingKind::Switch>)
                    return Icon::Check;
                else if constexpr (std::is_same_v<K, SettingKind::Number>)
                    return Icon::Number;
                else if constexpr (std::is_same_v<K, SettingKind::Text>)
                    return k.secret ? Icon::Alert : Icon::Text;
                else if constexpr (std::is_same_v<K, SettingKind::Color>)
                    return Icon::Appearance;
                else if constexpr (std::is_same_v<K, SettingKind::Note>)
                    return Icon::File;
                else if constexpr (std::is_same_v<K, SettingKind::Folder>)
                    return Icon::Folder;
                else
                    return Icon::List;
            },
            kind.kind);
    }

    std::size_t choice_index(std::span<wendle_plugin::settings::Choice const> choices, Value const& value)
    {
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (wendle_plugin::settings::same(choices[i].value, value))
                return i;
        return 0;
    }

    /// The slider's own width, left of its number; narrower in a narrow
    /// column, down to the least, so the row's title keeps its room.
    constexpr float SLIDER_TRACK = 176.0f;
    constexpr float SLIDER_TRACK_LEAST = 96.0f;
    /// What a row's tile and title take at its left, as `row_with` lays it.
    constexpr float ROW_TITLE_ROOM = 46.0f + 80.0f + 10.0f;
    constexpr float SLIDER_GAP = 8.0f;
    constexpr float SLIDER_FONT = 12.0f;

    /// The room a slider's number takes at its right: the widest of its
    /// range's ends and its value, with the unit, so the number stays
    /// within the row and the track doesn't move as it changes. Measured a
    /// little heavier than it is drawn, for room to spare.
    float slider_label_width(gui::ui::Ui const& ui, widgets::Kit const& kit,
        wendle_plugin::settings::SettingKind::Number const& number, Value const& value, std::string const& unit)
    {
        float widest = 0.0f;
        for (Value const& shown : { Value(number.min), Value(number.max), value })
            widest = std::max(widest, kit.text_width(ui, shown_text(shown) + unit, SLIDER_FONT, 500.0f));
        return std::ceil(widest);
    }

    /// Segments as wide as the widest label asks, each at least 88; held
    /// within what the row leaves beside its title, but never below 200.
    float segmented_width(gui::ui::Ui const& ui, widgets::Kit const& kit, std::span<std::string_view const> labels)
    {
        float widest = 0.0f;
        for (std::string_view label : labels)
            widest = std::max(widest, kit.text_width(ui, label, 13.0f, 600.0f));
        float const whole = std::max(widest + 24.0f, 88.0f) * static_cast<float>(labels.size()) + 8.0f;
        float const limit = ui.available_width() - 240.0f;
        return whole > limit ? std::max(limit, 200.0f) : whole;
    }

    Rect control_rect(Rect const& area, float width, float height = 28.0f)
    {
        return Rect::from_min_max(
            { area.max.x - width, area.center().y - height / 2.0f }, { area.max.x, area.center().y + height / 2.0f });
    }

} // namespace

struct PluginSettingsPage::State {
    std::vector<SettingSpec> specs;
    std::filesystem::path path;
    std::optional<wendle_plugin::secrets::Secrets> secrets;
    Store store;
    std::optional<store_file::Stamp> stamp;
    /// Why the store file can't be read; nothing is written meanwhile.
    std::optional<std::string> unreadable;
    /// The check's text of each key whose last change was refused.
    std::map<std::string, std::string, std::less<>> refused;
    /// A failure to write the file.
    std::optional<std::string> problem;

    void reread()
    {
        store_file::Stamp const now = store_file::stamp_of(path);
        if (stamp && *stamp == now)
            return;
        stamp = now;
        wendle_shared::Result<Store> loaded = Store::load(path);
        if (!loaded) {
            unreadable = loaded.error().message();
            return;
        }
        unreadable.reset();
        store = std::move(*loaded);
    }

    /// Reads, changes and writes the file under its shared lock; true when
    /// the change was kept.
    bool change(settings_page::PageContext& context, std::vector<std::string> const& keys,
        std::function<wendle_shared::Result<void>(Store&)> const& alter)
    {
        if (unreadable)
            return false;
        bool reached = false;
        bool altered = false;
        std::optional<std::string> refusal;
        wendle_shared::Result<Store> written = wendle_plugin::store::modify(path, [&](Store& kept) {
            reached = true;
            wendle_shared::Result<void> done = alter(kept);
            if (!done)
                refusal = done.error().message();
            altered = done.has_value();
            return done;
        });
        stamp.reset();
        if (!written) {
            if (!reached)
                unreadable = written.error().message();
            else if (refusal && keys.size() == 1)
                refused.insert_or_assign(keys.front(), *refusal);
            else if (altered)
                problem = fmt::format("Couldn't save its settings: {}", written.error().message());
            else if (refusal)
                problem = *refusal;
            return false;
        }
        store = std::move(*written);
        problem.reset();
        for (std::string const& key : keys) {
            refused.erase(key);
            context.actions.emplace_back(settings_page::action::PluginSettingChanged { plugin, key });
        }
        return true;
    }

    bool set(settings_page::PageContext& context, SettingSpec const& spec, Value value)
    {
        return change(
            context, { spec.key }, [&](Store& kept) { return kept.set_setting(specs, spec.key, std::move(value)); });
    }

    /// A list's entry that asks the plugin's script for items: the script's
    /// offer for `key` comes through the hub, and what the entry asked or
    /// put away goes back to it. A picked suggestion's value is `picked`.
    std::optional<std::string> suggested(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Id id, std::string const& key,
        std::string_view hint, std::optional<Value>& picked)
    {
        plugin_view::Out out;
        out.base = id;
        // Held only around the hub's own calls: the entry draws without it.
        if (std::optional<plugin_view::Offer> offer
            = hub->borrow()->offered(plugin, std::string(plugin_view::SETTINGS_KIND), key))
            out.offers.emplace(key, std::move(*offer));
        std::optional<std::string> committed = plugin_view::suggestion_entry(ui, kit, id, key, hint, plugin, out);
        auto held = hub->borrow();
        for (auto& [name, text] : out.typed)
            held->type_in(plugin_view::ViewKey(plugin, std::string(plugin_view::SETTINGS_KIND)), std::move(name),
                std::move(text));
        for (std::string const& name : out.put_away)
            held->put_away(plugin, std::string(plugin_view::SETTINGS_KIND), name);
        for (auto& change : out.changes)
            picked = std::move(change.second);
        return committed;
    }

    /// A secret on its way into the keychain, or out of it, on a thread of
    /// its own: a locked keychain holds that thread, never the window. The
    /// store lists the secret's name once the keychain took it.
    struct Keeping {
        struct Slot {
            std::mutex lock;
            std::optional<wendle_shared::Result<void>> done;
        };
        bool removal = false;
        std::shared_ptr<Slot> slot = std::make_shared<Slot>();
    };

    /// Hands `text` (empty: the secret goes) for the secret setting `key` to
    /// a worker; the page tells what came of it once it comes.
    void keep_secret(gui::Context& ctx, std::string const& key, std::string text)
    {
        Keeping keeping;
        keeping.removal = text.empty();
        std::shared_ptr<Keeping::Slot> const slot = keeping.slot;
        keeping_secrets.insert_or_assign(key, keeping);
        told.erase(key);
        refused.erase(key);
        try {
            std::thread([slot, secrets = *secrets, name = wendle_plugin::secrets::setting_secret(key),
                            text = std::move(text), repaint = ctx.repaint_signal()]() mutable {
                Store scratch;
                wendle_shared::Result<void> done
                    = text.empty() ? secrets.remove(scratch, name) : secrets.replace(name, text);
                std::fill(text.begin(), text.end(), '\0');
                {
                    std::lock_guard lock(slot->lock);
                    slot->done = std::move(done);
                }
                repaint->request();
            }).detach();
        } catch (std::system_error const& e) {
            std::lock_guard lock(slot->lock);
            slot->done = wendle_shared::fail(wendle_shared::ErrorKind::Other, e.what());
        }
    }

    /// Lists or unlists the names of the secrets the keychain took since
    /// the last frame, and tells each setting what came of its secret.
    void collect_secrets(settings_page::PageContext& context)
    {
        for (auto it = keeping_secrets.begin(); it != keeping_secrets.end();) {
            std::optional<wendle_shared::Result<void>> done;
            {
                std::lock_guard lock(it->second.slot->lock);
                done = std::move(it->second.slot->done);
            }
            if (!done) {
                ++it;
                continue;
            }
            std::string const key = it->first;
            bool const removal = it->second.removal;
            it = keeping_secrets.erase(it);
            if (!*done) {
                refused.insert_or_assign(key,
                    fmt::format("Couldn't {} the keychain: {}", removal ? "remove it from" : "keep it in",
                        done->error().message()));
                continue;
            }
            std::string const name = wendle_plugin::secrets::setting_secret(key);
            bool const listed = change(context, { key }, [&](Store& kept) -> wendle_shared::Result<void> {
                if (removal)
                    kept.secrets.erase(name);
                else
                    kept.secrets.insert(name);
                return {};
            });
            if (listed)
                told.insert_or_assign(key, removal ? "Removed from the keychain" : "Saved in the keychain");
        }
    }

    std::string plugin;
    std::shared_ptr<plugin_view::HubCell> hub;
    /// A list's suggestions showed in the last frame.
    bool listing = false;
    /// The secret settings whose secret a worker is keeping or removing.
    std::map<std::string, Keeping, std::less<>> keeping_secrets;
    /// What came of a secret setting's last change, by its key.
    std::map<std::string, std::string, std::less<>> told;
};

PluginSettingsPage::PluginSettingsPage(std::string plugin, std::string name, std::vector<SettingSpec> specs,
    std::filesystem::path store, std::shared_ptr<wendle_plugin::secrets::Keychain> keychain,
    std::shared_ptr<plugin_view::HubCell> hub)
    : m_plugin(std::move(plugin))
    , m_id("plugin:" + m_plugin)
    , m_name(std::move(name))
    , m_state(std::make_unique<State>())
{
    m_state->specs = std::move(specs);
    m_state->path = std::move(store);
    m_state->plugin = m_plugin;
    m_state->hub = std::move(hub);
    if (auto id = wendle_plugin::manifest::PluginId::parse(m_plugin); id && keychain)
        m_state->secrets.emplace(std::move(*id), std::move(keychain));
}

PluginSettingsPage::~PluginSettingsPage() = default;

std::optional<std::string> PluginSettingsPage::problem() const
{
    return m_state->unreadable;
}

bool PluginSettingsPage::wants_keys() const
{
    return m_state->listing;
}

void PluginSettingsPage::show(gui::ui::Ui& ui, settings_page::PageContext& context)
{
    State& s = *m_state;
    widgets::Kit const& kit = context.kit;
    s.listing = false;
    s.reread();
    s.collect_secrets(context);
    if (s.unreadable)
        kit.callout(ui, unreadable_note(*s.unreadable), kit.theme.danger);
    if (s.problem)
        kit.callout(ui, *s.problem, kit.theme.danger);

    gui::Id const base = gui::id::child(gui::id::make("plugin-setting"), m_plugin);
    std::string_view last_group;
    for (SettingSpec const& spec : s.specs) {
        if (!shown(spec, s.specs, s.store))
            continue;
        if (!spec.group.empty() && spec.group != last_group)
            kit.caption_inset(ui, wendle_shared::unicode::to_upper(spec.group), 0.0f);
        last_group = spec.group;
        gui::Id const id = gui::id::child(base, spec.key);
        auto const refused = s.refused.find(spec.key);
        auto const told = s.told.find(spec.key);
        std::string_view const about = refused != s.refused.end() ? std::string_view(refused->second)
            : s.keeping_secrets.contains(spec.key)                ? std::string_view("Saving it in the keychain\u2026")
            : told != s.told.end()                                ? std::string_view(told->second)
                                                                  : std::string_view(spec.description);
        Value const value = spec.is_secret_text() ? Value() : s.store.setting(spec);
        Icon const icon = icon_of(spec.kind);

        if (spec.kind.as<SettingKind::Switch>()) {
            Rect const area = kit.row_with(ui, icon, spec.label, 160.0f, about);
            bool on = std::get_if<bool>(&value.value) && std::get<bool>(value.value);
            if (kit.switch_(
                    ui, Rect::from_center_size({ area.max.x - 22.0f, area.center().y }, { 44.0f, 28.0f }), id, on))
                s.set(context, spec, Value(on));
        } else if (auto const* number = spec.kind.as<SettingKind::Number>()) {
            bool const slider = number->style == wendle_plugin::settings::NumberStyle::Slider;
            std::string const unit
                = number->unit.empty() ? std::string() : " " + widgets::unit_after(number_of(value), number->unit);
            // Measured with the unit as given, the longer form, so the track
            // stays put as the value comes to a one and leaves it.
            std::string const longest = number->unit.empty() ? std::string() : " " + number->unit;
            float const label = slider ? slider_label_width(ui, kit, *number, value, longest) : 0.0f;
            float const track_width = std::clamp(
                ui.available_width() - ROW_TITLE_ROOM - SLIDER_GAP - label, SLIDER_TRACK_LEAST, SLIDER_TRACK);
            float const room = slider ? track_width + SLIDER_GAP + label : 160.0f;
            Rect const area = kit.row_with(ui, icon, spec.label, room, about);
            auto const keep = [&](double x) { s.set(context, spec, number->integer ? Value(rounded(x)) : Value(x)); };
            float f = static_cast<float>(number_of(value));
            float const min = static_cast<float>(number->min);
            float const max = static_cast<float>(number->max);
            float const step = static_cast<float>(number->step);
            if (slider) {
                // The number itself beside the slider, which shows none,
                // ending at the row's end.
                Rect const whole = control_rect(area, room);
                Rect const track = Rect::from_min_max(whole.min, { whole.max.x - label - SLIDER_GAP, whole.max.y });
                std::string const said = shown_text(value) + unit;
                ui.painter().text({ whole.max.x - label, whole.center().y - 8.0f }, said,
                    gui::FontId { SLIDER_FONT, gui::FontFamily::proportional() }, kit.theme.text_muted);
                if (kit.slider(ui, track, id, f, min, max, step))
                    keep(std::clamp(static_cast<double>(f), number->min, number->max));
            } else if (number->style == wendle_plugin::settings::NumberStyle::Stepper) {
                if (kit.stepper(ui, control_rect(area, room), id, f, min, max, step, longest))
                    keep(std::clamp(static_cast<double>(f), number->min, number->max));
            } else {
                std::optional<std::string> const typed = kit.inside(ui, control_rect(area, room),
                    [&](gui::ui::Ui& in) { return kit.value_field(in, id, shown_text(value), number->unit); });
                if (typed) {
                    if (number->integer) {
                        if (std::optional<std::int64_t> const n = integer_text(*typed))
                            s.set(context, spec, Value(*n));
                    } else if (std::optional<double> const x = number_text(*typed)) {
                        s.set(context, spec, Value(*x));
                    }
                }
            }
        } else if (auto const* text = spec.kind.as<SettingKind::Text>()) {
            Rect const area = kit.row_with(ui, icon, spec.label, 220.0f, about);
            if (text->secret) {
                bool const saved = s.store.secrets.contains(wendle_plugin::secrets::setting_secret(spec.key));
                std::string_view const hint = saved ? "Saved; type to replace it" : std::string_view(text->placeholder);
                std::optional<std::string> entered = kit.inside(ui, control_rect(area, 220.0f),
                    [&](gui::ui::Ui& in) { return plugin_view::secret_entry(in, kit, id, hint); });
                if (entered) {
                    if (!s.secrets)
                        s.refused.insert_or_assign(spec.key, "there's no keychain to keep it in");
                    else if (wendle_shared::Result<void> fits = wendle_plugin::secrets::check_secret_size(*entered);
                             !fits)
                        s.refused.insert_or_assign(spec.key, fits.error().message());
                    else if (wendle_shared::Result<Value> checked
                             = entered->empty() ? wendle_shared::Result<Value>(Value()) : spec.check(Value(*entered));
                             !checked)
                        s.refused.insert_or_assign(spec.key, checked.error().message());
                    else
                        s.keep_secret(ui.ctx(), spec.key, *entered);
                    std::fill(entered->begin(), entered->end(), '\0');
                }
            } else {
                std::optional<std::string> const typed = kit.inside(ui, control_rect(area, 220.0f),
                    [&](gui::ui::Ui& in) { return kit.value_field(in, id, text_of(value), text->placeholder); });
                if (typed)
                    s.set(context, spec, Value(*typed));
            }
        } else if (auto const* choice = spec.kind.as<SettingKind::Choice>()) {
            std::size_t const current = choice_index(choice->choices, value);
            // The picked option's own words follow the setting's.
            std::string said(about);
            if (refused == s.refused.end() && current < choice->choices.size()
                && !choice->choices[current].description.empty())
                said = said.empty() ? choice->choices[current].description
                                    : said + "\n" + choice->choices[current].description;
            std::vector<std::string_view> labels;
            for (wendle_plugin::settings::Choice const& one : choice->choices)
                labels.emplace_back(one.label);
            bool const segmented = choice->style == wendle_plugin::settings::ChoiceStyle::Segmented;
            float const room = segmented ? segmented_width(ui, kit, labels) : 200.0f;
            Rect const area = kit.row_with(ui, icon, spec.label, room, said);
            std::optional<std::size_t> const picked = segmented
                ? kit.segmented(ui, control_rect(area, room), id, labels, current)
                : kit.select(ui, control_rect(area, room), id, labels, current);
            if (picked && *picked < choice->choices.size())
                s.set(context, spec, choice->choices[*picked].value);
        } else if (auto const* multi = spec.kind.as<SettingKind::Multichoice>()) {
            kit.row_with(ui, icon, spec.label, 0.0f, about);
            Value::List list;
            if (auto const* held = std::get_if<Value::List>(&value.value))
                list = *held;
            std::vector<widgets::Chip> chips;
            for (wendle_plugin::settings::Choice const& one : multi->choices) {
                bool const on = std::ranges::any_of(
                    list, [&](Value const& v) { return wendle_plugin::settings::same(v, one.value); });
                chips.push_back(
                    { .icon = on ? std::optional(Icon::Check) : std::nullopt, .label = one.label, .quiet = !on });
            }
            widgets::ChipEvents const events = kit.chips(ui, id, chips, 12.0f);
            ui.add_space(6.0f);
            if (events.clicked && *events.clicked < multi->choices.size()) {
                Value const& picked = multi->choices[*events.clicked].value;
                auto const found = std::ranges::find_if(
                    list, [&](Value const& v) { return wendle_plugin::settings::same(v, picked); });
                if (found != list.end())
                    list.erase(found);
                else
                    list.push_back(picked);
                s.set(context, spec, Value(std::move(list)));
            }
        } else if (auto const* items = spec.kind.as<SettingKind::List>()) {
            Rect const area = kit.row_with(ui, icon, spec.label, 240.0f, about);
            Value::List list;
            if (auto const* held = std::get_if<Value::List>(&value.value))
                list = *held;
            std::optional<Value> picked;
            std::optional<std::string> const added = kit.inside(ui, control_rect(area, 240.0f), [&](gui::ui::Ui& in) {
                std::string_view const hint
                    = items->placeholder.empty() ? "Add…" : std::string_view(items->placeholder);
                if (spec.suggest && s.hub) {
                    std::optional<std::string> committed = s.suggested(in, kit, id, spec.key, hint, picked);
                    s.listing = s.listing || plugin_view::suggestions_listed(in.ctx(), id);
                    return committed;
                }
                return kit.entry_field(in, id, hint, std::nullopt);
            });
            std::vector<std::string> texts;
            for (Value const& item : list)
                texts.push_back(shown_text(item));
            std::vector<widgets::Chip> chips;
            for (std::string const& t : texts)
                chips.push_back({ .label = t, .quiet = true, .removable = true });
            widgets::ChipEvents const events
                = chips.empty() ? widgets::ChipEvents {} : kit.chips(ui, gui::id::child(id, "chips"), chips, 12.0f);
            if (!chips.empty())
                ui.add_space(6.0f);
            if (events.removed && *events.removed < list.size()) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(*events.removed));
                s.set(context, spec, Value(std::move(list)));
            } else if (picked) {
                list.push_back(std::move(*picked));
                s.set(context, spec, Value(std::move(list)));
            } else if (added) {
                list.emplace_back(*added);
                s.set(context, spec, Value(std::move(list)));
            }
        } else if (spec.kind.as<SettingKind::Color>()) {
            Rect const area = kit.row_with(ui, icon, spec.label, 170.0f, about);
            std::string const hex = value.as_str() ? std::string(*value.as_str()) : std::string("#808080");
            std::optional<gui::Color32> current;
            if (hex.starts_with('#'))
                if (auto const c = wendle_shared::color::parse_hex(std::string_view(hex).substr(1)))
                    current = gui::Color32::from_rgba_unmultiplied(c->red, c->green, c->blue, c->alpha);
            // The text beside the swatch takes what the picker can't: a colour
            // with some transparency.
            Rect const typed_at = Rect::from_min_max(
                { area.max.x - 170.0f, area.center().y - 14.0f }, { area.max.x - 44.0f, area.center().y + 14.0f });
            std::optional<std::string> const typed = kit.inside(ui, typed_at,
                [&](gui::ui::Ui& in) { return kit.value_field(in, gui::id::child(id, "text"), hex, "#rrggbb"); });
            if (std::optional<gui::Color32> const picked
                = kit.color_picker(ui, id, current, { area.max.x - 22.0f, area.center().y }))
                s.set(context, spec, Value(color_text(*picked)));
            else if (typed)
                s.set(context, spec, Value(*typed));
        } else {
            Rect const area = kit.row_with(ui, icon, spec.label, 220.0f, about);
            std::string_view const hint
                = spec.kind.as<SettingKind::Note>() ? "A note's path in the vault" : "A folder's path in the vault";
            std::optional<std::string> const typed = kit.inside(ui, control_rect(area, 220.0f),
                [&](gui::ui::Ui& in) { return kit.value_field(in, id, text_of(value), hint); });
            if (typed)
                s.set(context, spec, Value(*typed));
        }
    }

    ui.add_space(12.0f);
    if (kit.button_row(ui, Icon::Restore, "Defaults",
            "Puts every setting back as the plugin ships it, secret ones included.", "Reset")) {
        std::vector<std::string> keys;
        for (SettingSpec const& spec : s.specs)
            keys.push_back(spec.key);
        s.change(context, keys, [&](Store& kept) -> wendle_shared::Result<void> {
            kept.settings.clear();
            return {};
        });
        // The secrets go on a worker; each is unlisted once it went.
        for (SettingSpec const& spec : s.specs)
            if (spec.is_secret_text() && s.secrets
                && s.store.secrets.contains(wendle_plugin::secrets::setting_secret(spec.key)))
                s.keep_secret(ui.ctx(), spec.key, "");
    }
}

} // namespace wendle_ui::plugins_page
