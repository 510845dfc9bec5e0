// The generator's timed effects on the real clock: the slides (30 frames of 25 ms each way),
// the advertisement's pass (10 ms plus its writes), and the pulse's steps per second at the
// period drawing speed.
#include <benchmark/benchmark.h>

#include <chrono>

#include "appgen/appgen.h"
#include "dos/program.h"
#include "host/headless.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "rtl/console/console_lib.h"
#include "rtl/graphics/graphics_lib.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// Runs `entry` on the real clock and reports its wall time as the iteration's time.
template <typename Setup>
double timed_run(benchmark::State& state, void (*entry)(), Setup setup) {
  host::HeadlessHost host(host::HeadlessHost::Time::real_clock);
  setup(host);
  const auto start = Clock::now();
  dos::run(entry, host, "appgen");
  const Ms took = Clock::now() - start;
  state.SetIterationTime(took.count() / 1000.0);
  return took.count();
}

// Each slide takes 30 waits of 25 ms: 750 ms.
void BM_Slide(benchmark::State& state) {
  static const bool out = state.range(0) == 1;
  double worst = 0;
  for (auto _ : state) {
    const double ms = timed_run(
        state,
        [] {
          if (out) {
            appgen::slidescr(1);
          } else {
            rtl::textmode(rtl::c80);
            appgen::slidescr(2);
          }
        },
        [](host::HeadlessHost&) {});
    const double off = (ms - 750.0) / 750.0 * 100.0;
    if (std::abs(off) > std::abs(worst)) worst = off;
  }
  state.counters["worst_off_percent"] = worst;
}
BENCHMARK(BM_Slide)
    ->ArgName("direction")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The advertisement's pass: its writes, then a wait of 10 ms. Ended by a key after `passes`.
int passes_seen = 0;
void BM_AdvertPass(benchmark::State& state) {
  static int passes;
  passes = static_cast<int>(state.range(0));
  double per_pass = 0;
  for (auto _ : state) {
    passes_seen = 0;
    const double ms = timed_run(
        state,
        [] {
          rtl::textmode(rtl::c4350);
          appgen::advert();
        },
        [](host::HeadlessHost& host) {
          host.hook_interval = std::chrono::nanoseconds(0);
          host.on_wait = [&host] {
            if (++passes_seen == passes + 1) host.press(pc::key::esc);
          };
        });
    per_pass = ms / passes;
  }
  state.counters["ms_per_pass"] = per_pass;
}
BENCHMARK(BM_AdvertPass)->Arg(200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The writes of one pass alone, with no wait: what the pass takes beyond its 10 ms.
void BM_AdvertWrites(benchmark::State& state) {
  host::HeadlessHost host;
  dos::start(host);
  rtl::textmode(rtl::c4350);
  for (auto _ : state) {
    rtl::textcolor(rtl::random_number() % 16);
    rtl::gotoxy(33, 47);
    rtl::cputs("Press any key...");
    rtl::gotoxy(70, 50);
    rtl::cputs(appgen::credit);
  }
}
BENCHMARK(BM_AdvertWrites)->Unit(benchmark::kNanosecond);

// The pulse at the drawing speed of a period PC: steps (key tests) per second over 3 s.
int steps = 0;
void BM_PulseSteps(benchmark::State& state) {
  double rate = 0;
  for (auto _ : state) {
    steps = 0;
    static Clock::time_point start;
    start = Clock::now();
    timed_run(
        state,
        [] {
          rtl::registerbgidriver(rtl::egavga_driver);
          rtl::registerbgifont(rtl::sansserif_font);
          int driver = rtl::vga, mode = rtl::vgahi;
          rtl::initgraph(&driver, &mode, "EGAVGA_driver");
          start = Clock::now();
          appgen::pulse();
        },
        [](host::HeadlessHost& host) {
          host.hook_interval = std::chrono::nanoseconds(0);
          host.on_wait = [&host] {
            ++steps;
            if (Clock::now() - start >= std::chrono::seconds(3) && host.script_left() == 0)
              host.press(pc::key::esc);
          };
        });
    rate = steps / (Ms(Clock::now() - start).count() / 1000.0);
  }
  state.counters["steps_per_second"] = rate;
  state.counters["swings_per_second"] = rate / (2.0 * 74.0);
}
BENCHMARK(BM_PulseSteps)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
