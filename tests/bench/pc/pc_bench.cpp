// Speed of the PC's services that the programs lean on: reading a file one byte per request,
// and waits on the real clock.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/files.h"
#include "dos/program.h"
#include "host/headless.h"
#include "pc/machine.h"

namespace {

long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A file of `mib` MiB of varied bytes in the temporary directory, made once per size.
std::string test_file(long mib) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("pc_bench_" + std::to_string(::getpid()) + "_" + std::to_string(mib) + ".bin");
  if (!std::filesystem::exists(path)) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<unsigned char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 31);
    for (long i = 0; i < mib; ++i) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  return path.string();
}

// The viewer's renderer reads every byte with its own request.
void BM_ReadOneBytePerRequest(benchmark::State& state) {
  const long mib = state.range(0);
  const std::string path = test_file(mib);
  host::HeadlessHost host;
  dos::start(host);
  const long rss_before = peak_rss_kib();
  std::uint64_t sum = 0;
  for (auto _ : state) {
    const int h = dos::open_read(path.c_str());
    unsigned char b;
    while (dos::read(h, &b, 1) == 1) sum += b;
    dos::close(h);
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * mib * (1 << 20));
  state.counters["peak_rss_growth_KiB"] = static_cast<double>(peak_rss_kib() - rss_before);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadOneBytePerRequest)
    ->Arg(1)
    ->Arg(1024)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// n waits of m ms on the real clock: the deadline-based delay keeps the total at n·m.
void BM_DelayOnTheRealClock(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const auto ms = static_cast<unsigned>(state.range(1));
  host::HeadlessHost host(host::HeadlessHost::Time::real_clock);
  dos::start(host);
  double error_percent = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) pc::delay(ms);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    const double want = static_cast<double>(n) * ms;
    error_percent = (took.count() - want) / want * 100.0;
  }
  state.counters["error_percent"] = error_percent;
}
BENCHMARK(BM_DelayOnTheRealClock)
    ->Args({1000, 1})
    ->Args({160, 15})
    ->Args({25, 7})
    ->Args({2000, 6})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
