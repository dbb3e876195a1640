#include "wendle_ui/history_compare.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::history_compare {

namespace {

    using gui::Rect;
    using wendle_core::history::ChangeKind;

    constexpr float LINE = 19.0f;

    void line(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view text, char mark, gui::Color32 color,
        std::optional<gui::Color32> wash)
    {
        float const width = ui.available_width();
        auto galley = paragraph(ui, text.empty() ? std::string_view(" ") : text, 13.0f, width - 22.0f, color);
        float const height = std::max(LINE, galley->size().y + 3.0f);
        auto [rect, response] = ui.allocate_exact_size({ width, height }, gui::Sense::hover());
        (void)response;
        if (wash)
            ui.painter().rect_filled(rect, gui::shape::CornerRadius::same(3.0f), *wash);
        if (mark != ' ') {
            auto sign = paragraph(ui, std::string(1, mark), 13.0f, 20.0f, color);
            ui.painter().galley({ rect.min.x + 5.0f, rect.min.y + 1.5f }, sign, color);
        }
        ui.painter().galley({ rect.min.x + 20.0f, rect.min.y + 1.5f }, galley, color);
        (void)kit;
    }

} // namespace

gui::Vec2 size_in(Rect const& screen)
{
    return { std::clamp(screen.width() - 96.0f, 420.0f, 860.0f), std::clamp(screen.height() - 96.0f, 320.0f, 700.0f) };
}

Outcome show(gui::Context& ctx, widgets::Kit const& kit, View const& view, Mode& mode, std::set<std::uint64_t>&)
{
    Outcome outcome = Outcome::Nothing;
    if (gui::consume_key(ctx, {}, gui::Key::Escape))
        outcome = Outcome::Close;
    theme::Theme const& t = kit.theme;
    bool const dismissed
        = kit.modal(ctx, "history-compare", size_in(ctx.screen_rect()), [&](gui::ui::Ui& ui, Rect const& card) {
              Rect const inner = card.shrink(22.0f);
              kit.heading(ui, view.when, inner.min, inner.width() - 40.0f, view.which);
              if (kit.modal_close(ui, inner, gui::id::make("hc-close")))
                  outcome = Outcome::Close;

              // What the version is compared with, then stepping between versions.
              float const row = inner.min.y + 62.0f;
              std::array<std::string_view, 3> const modes { "What changed", "Against now", "Alone" };
              Rect const choice = Rect::from_min_size({ inner.min.x, row }, { 330.0f, 28.0f });
              if (auto chosen
                  = kit.segmented(ui, choice, gui::id::make("hc-mode"), modes, static_cast<std::size_t>(mode)))
                  mode = static_cast<Mode>(*chosen);
              auto step = [&](float right, std::string_view id, std::string_view label, bool on, Outcome asked) {
                  Rect const rect = Rect::from_min_max({ right - 84.0f, row }, { right, row + 28.0f });
                  gui::ui::Ui scope = ui.child(rect);
                  if (!on)
                      scope.disable();
                  if (kit.button_with(scope, rect, gui::id::make(id), std::nullopt, label, widgets::ButtonStyle::Plain)
                          .clicked())
                      outcome = asked;
              };
              step(inner.max.x - 92.0f, "hc-older", "Older", view.older, Outcome::Older);
              step(inner.max.x, "hc-newer", "Newer", view.newer, Outcome::Newer);

              // The lines.
              Rect const body = Rect::from_min_max({ inner.min.x, row + 44.0f }, { inner.max.x, inner.max.y - 48.0f });
              ui.painter().rect_filled(body.expand(6.0f), gui::shape::CornerRadius::same(8.0f), t.tab_bar);
              kit.scroll_column(
                  ui, body, body, gui::id::make("hc-lines"),
                  [&](gui::ui::Ui& lines) {
                      if (mode == Mode::Alone) {
                          std::string_view rest = view.text;
                          while (!rest.empty()) {
                              std::size_t const end = rest.find('\n');
                              line(lines, kit, rest.substr(0, end), ' ', t.text, std::nullopt);
                              rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
                          }
                          return;
                      }
                      if (std::none_of(view.changes.begin(), view.changes.end(),
                              [](auto const& c) { return c.kind != ChangeKind::Same; })) {
                          line(lines, kit,
                              mode == Mode::Now ? "It reads as the note does now." : "Nothing changed in this version.",
                              ' ', t.text_muted, std::nullopt);
                      }
                      for (wendle_core::history::Change const& change : view.changes) {
                          switch (change.kind) {
                          case ChangeKind::Added:
                              line(lines, kit, change.line, '+', t.added, t.added.gamma_multiply(0.12f));
                              break;
                          case ChangeKind::Removed:
                              line(lines, kit, change.line, '-', t.removed, t.removed.gamma_multiply(0.12f));
                              break;
                          case ChangeKind::Same:
                              line(lines, kit, change.line, ' ', t.text_muted, std::nullopt);
                              break;
                          }
                      }
                  },
                  0.0f);

              // Copy, then restore at the right.
              Rect const copy
                  = Rect::from_min_max({ inner.min.x, inner.max.y - 32.0f }, { inner.min.x + 150.0f, inner.max.y });
              if (kit.button_with(ui, copy, gui::id::make("hc-copy"), icons::Icon::Copy, "Copy this version",
                         widgets::ButtonStyle::Plain)
                      .clicked())
                  outcome = Outcome::Copy;
              gui::ui::Ui restoring = ui.child(inner);
              if (!view.differs)
                  restoring.disable();
              if (kit.modal_action(
                      restoring, inner, gui::id::make("hc-restore"), icons::Icon::Restore, "Restore this version"))
                  outcome = Outcome::Restore;
          });
    if (dismissed && outcome == Outcome::Nothing)
        outcome = Outcome::Close;
    return outcome;
}

} // namespace wendle_ui::history_compare
