// Speed of the VGA rasterizer: a full text frame (every cell a different glyph and colour) in
// both cell widths and both fonts, and a graphics frame.
#include <benchmark/benchmark.h>

#include "pc/vga_raster.h"

namespace {

// Measures how fast a filled screen is turned into pixels. Each benchmark builds its own memory
// and video and sets the mode before filling, because the screen's dimensions are asked for
// afterwards. It then rasterizes the unchanged screen into one reused frame.
void fill_text(pc::Video& video, std::uint8_t mode) {
  video.set_mode(mode);
  std::uint8_t* page = video.page(0);
  for (int i = 0; i < video.rows() * video.columns(); ++i) {
    // The byte wraps at 256: cell 37 gives 259, stored as 3. As 7 and 13 are odd, glyph and
    // attribute each run through all 256 values before repeating.
    page[2 * i] = static_cast<std::uint8_t>(i * 7);
    page[2 * i + 1] = static_cast<std::uint8_t>(i * 13);
  }
}

void BM_TextFrame(benchmark::State& state) {
  pc::Memory memory;
  pc::Video video(memory);
  fill_text(video, state.range(0) == 50 ? pc::mode_text80x50 : pc::mode_text80x25);
  const pc::vga::RasterOptions options{.nine_dot = state.range(1) != 0};
  pc::vga::Frame frame;
  std::uint64_t n = 0;
  for (auto _ : state) {
    pc::vga::rasterize(video, options, n++, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  // Read after the loop, once rasterize has filled the frame.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.pixels.size()));
}
BENCHMARK(BM_TextFrame)->ArgNames({"rows", "nine_dot"})->ArgsProduct({{25, 50}, {0, 1}});

void BM_GraphicsFrame(benchmark::State& state) {
  pc::Memory memory;
  pc::Video video(memory);
  video.set_mode(pc::mode_graphics640x480);
  auto fb = video.framebuffer();
  for (std::size_t i = 0; i < fb.size(); ++i) fb[i] = static_cast<std::uint8_t>(i % 16);
  pc::vga::Frame frame;
  for (auto _ : state) {
    pc::vga::rasterize(video, {}, 0, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_GraphicsFrame);

}  // namespace

BENCHMARK_MAIN();
