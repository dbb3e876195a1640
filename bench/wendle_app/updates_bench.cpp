// The updater's share of every frame when nothing is waiting and no look is
// due: it takes no message, compares two instants and asks for a frame at
// the due moment.

#include <benchmark/benchmark.h>

#include "gui/context.hpp"
#include "wendle_app/updates.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/settings.hpp"

namespace {

void BM_PollWithNothingDue(benchmark::State& state)
{
    gui::Context ctx;
    wendle_ui::settings::Settings const settings;
    wendle_ui::notices::Notifier const notifier(std::make_shared<wendle_ui::notices::Channel>(),
        std::make_shared<std::atomic<wendle_ui::notices::NoticeId>>(1), nullptr);
    wendle_app::updates::Updates updates(wendle_update::Source { "https://dl.example.org/wendle", {}, "stable" });
    // Inside a frame, as the application calls it.
    ctx.run(gui::input::RawInput {}, [&](gui::Context& c) {
        for (auto _ : state) {
            updates.poll(c, settings, false, notifier);
            benchmark::ClobberMemory();
        }
    });
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PollWithNothingDue);

} // namespace

BENCHMARK_MAIN();
