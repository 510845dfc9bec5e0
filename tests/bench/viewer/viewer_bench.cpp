// Speed and memory of the viewer's renderer through the real file services, and the length of
// its timed effects on the real clock.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "dos/files.h"
#include "dos/program.h"
#include "host/headless.h"
#include "pc/machine.h"
#include "viewer/viewer.h"

namespace {

long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// One row of art as drawing programs save it: a colour change every eight cells, block
// characters between, CR LF at the end (80 cells, 172 bytes).
std::string art_row(unsigned n) {
  std::string row;
  for (unsigned k = 0; k < 10; ++k) {
    const unsigned c = (n + k) % 8;
    row += "\x1b[" + std::string(k % 2 ? "0;" : "1;") + "3" + std::to_string(c) + ";4" +
           std::to_string(7 - c) + "m";
    for (unsigned i = 0; i < 8; ++i)
      row += static_cast<char>("\xb0\xb1\xb2\xdb\xdc\xdf"[(n + i) % 6]);
  }
  return row + "\r\n";
}

// 64 KiB of art rows, or of plain text: rows of 78 letters and CR LF, every byte a character.
std::string block_of(bool art) {
  std::string block;
  for (unsigned n = 0; block.size() < (1u << 16); ++n) {
    if (art) {
      block += art_row(n);
    } else {
      block.append(78, static_cast<char>('a' + n % 26));
      block += "\r\n";
    }
  }
  return block;
}

// A file of `bytes` of art or text in the temporary directory.
std::string bench_file(long bytes, bool art) {
  std::string name = "viewer_bench_";
  name += std::to_string(::getpid());
  name += '_';
  name += std::to_string(bytes);
  name += art ? "_art.ans" : "_text.ans";
  const auto path = std::filesystem::temp_directory_path() / name;
  const std::string block = block_of(art);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  for (long left = bytes; left > 0; left -= static_cast<long>(block.size()))
    std::fwrite(block.data(), 1, std::min<std::size_t>(block.size(), left), f);
  std::fclose(f);
  return path.string();
}

std::string text_file(const std::string& name, const std::string& content) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("viewer_bench_" + std::to_string(::getpid()) + "_" + name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
  return path.string();
}

void start_state() {
  viewer::msdelay = 0;
  viewer::status = 0;
  viewer::botline = 24;
  viewer::curattr = 7;
}

// paint at delay 0, the file read one byte per request. Peak memory is the process's, so the
// 1 KB run goes first and the 100 MB run shows how much the size of the file adds. Art has
// about one item (a character or a sequence) in every 1.9 bytes, plain text one in every byte.
void BM_PaintDelay0(benchmark::State& state) {
  const long bytes = state.range(0);
  const bool art = state.range(1) != 0;
  state.SetLabel(art ? "art" : "plain text");
  const std::string path = bench_file(bytes, art);
  host::HeadlessHost host;
  dos::start(host);
  start_state();
  const long rss_before = peak_rss_kib();
  for (auto _ : state) {
    const int h = dos::open_read(path.c_str());
    viewer::paint(h);
    dos::close(h);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_rss_KiB"] = static_cast<double>(peak_rss_kib());
  state.counters["peak_rss_growth_KiB"] = static_cast<double>(peak_rss_kib() - rss_before);
  std::filesystem::remove(path);
}
BENCHMARK(BM_PaintDelay0)->Args({1000, 1})->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintDelay0)->Args({100'000'000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintDelay0)->Args({100'000'000, 0})->Iterations(1)->Unit(benchmark::kMillisecond);
// The speed, as the median of runs on 20 MB: a busy machine slows single runs a lot.
BENCHMARK(BM_PaintDelay0)
    ->Args({20'000'000, 1})
    ->Args({20'000'000, 0})
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Runs `effect` once on the real clock and reports how far its length is from `want_s`.
template <typename Effect>
void timed_effect(benchmark::State& state, double want_s, Effect effect) {
  host::HeadlessHost host(host::HeadlessHost::Time::real_clock);
  dos::start(host);
  start_state();
  double error_percent = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    effect();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    error_percent = (took.count() - want_s) / want_s * 100.0;
  }
  state.counters["want_s"] = want_s;
  state.counters["error_percent"] = error_percent;
}

void BM_FlickerAtStart(benchmark::State& state) {
  timed_effect(state, 2.4, [] { viewer::flicker(viewer::image, 25, 15); });
}
BENCHMARK(BM_FlickerAtStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FlickerAfterFile(benchmark::State& state) {
  timed_effect(state, 1.6, [] { viewer::flicker(viewer::image, 25, 10); });
}
BENCHMARK(BM_FlickerAfterFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Phaseout(benchmark::State& state) {
  timed_effect(state, 0.175, [] { viewer::phaseout(); });
}
BENCHMARK(BM_Phaseout)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Delay level 6 on a full 80 x 25 screen of 2,000 characters: 6 ms after each.
void BM_PaintDelay6(benchmark::State& state) {
  const std::string path = text_file("screen.ans", std::string(2000, '#'));
  timed_effect(state, 12.0, [&] {
    viewer::msdelay = 6;
    const int h = dos::open_read(path.c_str());
    viewer::paint(h);
    dos::close(h);
  });
  std::filesystem::remove(path);
}
BENCHMARK(BM_PaintDelay6)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
