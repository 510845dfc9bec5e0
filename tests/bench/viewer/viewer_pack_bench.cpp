// The viewer's renderer reading from a ZIP pack mounted as DOS's folder, against the same file
// on disk: speed, peak memory, the cost of a seek back (the entry read again from its start)
// and of mounting a pack of many files.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/files.h"
#include "dos/pack.h"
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

// 64 KiB of art rows as drawing programs save them: a colour change every eight cells.
std::string art_block() {
  std::string block;
  for (unsigned n = 0; block.size() < (1u << 16); ++n) {
    for (unsigned k = 0; k < 10; ++k) {
      const unsigned c = (n + k) % 8;
      block += "\x1b[" + std::string(k % 2 ? "0;" : "1;") + "3" + std::to_string(c) + ";4" +
               std::to_string(7 - c) + "m";
      for (unsigned i = 0; i < 8; ++i)
        block += static_cast<char>("\xb0\xb1\xb2\xdb\xdc\xdf"[(n * 7 + k * 3 + i) % 6]);
    }
    block += "\r\n";
  }
  return block;
}

std::filesystem::path bench_path(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("viewer_pack_bench_" + std::to_string(::getpid()) + "_" + name);
}

// Writes `bytes` of art as the file and as the one entry ART/BIG.ANS of a deflated pack.
void write_art(const std::filesystem::path& file, const std::filesystem::path& pack, long bytes) {
  const std::string block = art_block();
  std::FILE* f = std::fopen(file.c_str(), "wb");
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_filename(a, pack.c_str());
  archive_entry* e = archive_entry_new();
  archive_entry_copy_pathname(e, "ART/BIG.ANS");
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_perm(e, 0644);
  archive_entry_set_size(e, bytes);
  archive_write_header(a, e);
  for (long left = bytes; left > 0; left -= static_cast<long>(block.size())) {
    const std::size_t n = std::min<std::size_t>(block.size(), static_cast<std::size_t>(left));
    std::fwrite(block.data(), 1, n, f);
    archive_write_data(a, block.data(), n);
  }
  archive_entry_free(e);
  archive_write_close(a);
  archive_write_free(a);
  std::fclose(f);
}

void start_state() {
  viewer::msdelay = 0;
  viewer::status = 0;
  viewer::botline = 24;
  viewer::curattr = 7;
}

// paint at delay 0 (one byte a read request), from disk (0) or from the pack (1). Peak memory
// is the process's: the small runs go first, so the 100 MB runs show what the size adds.
void BM_PaintFrom(benchmark::State& state) {
  const long bytes = state.range(0);
  const bool packed = state.range(1) != 0;
  state.SetLabel(packed ? "pack (deflated)" : "disk");
  const auto file = bench_path(std::to_string(bytes) + ".ans");
  const auto pack = bench_path(std::to_string(bytes) + ".zip");
  write_art(file, pack, bytes);
  host::HeadlessHost host;
  dos::start(host);
  start_state();
  if (packed) dos::mount(std::move(dos::open_pack(pack.string()).folder));
  const std::string name = packed ? "BIG.ANS" : file.string();
  const long rss_before = peak_rss_kib();
  for (auto _ : state) {
    const int h = dos::open_read(name.c_str());
    viewer::paint(h);
    dos::close(h);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_rss_KiB"] = static_cast<double>(peak_rss_kib());
  state.counters["peak_rss_growth_KiB"] = static_cast<double>(peak_rss_kib() - rss_before);
  dos::mount(nullptr);
  std::filesystem::remove(file);
  std::filesystem::remove(pack);
}
BENCHMARK(BM_PaintFrom)
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintFrom)
    ->Args({20'000'000, 0})
    ->Args({20'000'000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFrom)->Args({100'000'000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

// A seek back in a pack's file costs the entry read again from its start up to the place:
// the file rewound, then read to the place. Range: the place, in bytes into a 1 MiB entry.
void BM_PackSeekBack(benchmark::State& state) {
  const long bytes = 1 << 20;
  const auto file = bench_path("seek.ans");
  const auto pack = bench_path("seek.zip");
  write_art(file, pack, bytes);
  auto folder = dos::open_pack(pack.string()).folder;
  auto entry = folder->open("BIG.ANS");
  std::vector<std::uint8_t> block(64 * 1024);
  for (auto _ : state) {
    entry->rewind();
    for (long left = state.range(0); left > 0;)
      left -= entry->read(block.data(), std::min<std::size_t>(block.size(), left));
  }
  benchmark::DoNotOptimize(block.data());
  std::filesystem::remove(file);
  std::filesystem::remove(pack);
}
BENCHMARK(BM_PackSeekBack)->Arg(0)->Arg(512 * 1024)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// Mounting a pack of N small files (its directory read, names checked, the listing made), and
// opening its last file (the entries before it passed over).
void BM_MountPack(benchmark::State& state) {
  const auto pack = bench_path("many.zip");
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_filename(a, pack.c_str());
  for (long i = 0; i < state.range(0); ++i) {
    archive_entry* e = archive_entry_new();
    archive_entry_copy_pathname(e, ("ART/F" + std::to_string(i) + ".ANS").c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, 4);
    archive_write_header(a, e);
    archive_write_data(a, "art\n", 4);
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  const std::string last = "F" + std::to_string(state.range(0) - 1) + ".ANS";
  for (auto _ : state) {
    auto folder = dos::open_pack(pack.string()).folder;
    if (state.range(1) != 0 && !folder->open(last)) state.SkipWithError("the last did not open");
  }
  dos::mount(nullptr);
  std::filesystem::remove(pack);
}
// Range: the number of files; 0 to mount only, 1 to open the last file too.
BENCHMARK(BM_MountPack)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({10'000, 0})
    ->Args({10'000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
