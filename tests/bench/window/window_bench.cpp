// The CPU work of one window frame: the display rasterized (9-dot text as the window shows
// it) and stretched to its 4:3 picture in RGB, ready for the texture.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/window/window_picture.h"
#include "pc/vga_raster.h"

namespace {

// Frame and pixels live outside the loop, so their storage can be reused between iterations; the
// video contents stay fixed while the frame number advances.
void frame_loop(benchmark::State& state, const pc::Video& video, bool nine_dot) {
  const pc::vga::RasterOptions options{.nine_dot = nine_dot};
  pc::vga::Frame frame;
  std::vector<std::uint32_t> pixels;
  std::uint64_t n = 0;
  for (auto _ : state) {
    // The rising n moves the cursor and blink phases on, so a run covers shown and hidden states
    // rather than one.
    pc::vga::rasterize(video, options, n++, frame);
    const pc::vga::Size size = pc::vga::display_size(frame.width, frame.height, true);
    pixels.resize(static_cast<std::size_t>(size.width) * size.height);
    host::stretch_frame(frame, size, pixels, size.width);
    benchmark::DoNotOptimize(pixels.data());
  }
  // kIsRate divides the iteration count by the elapsed time, giving frames per second.
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_WindowTextFrame(benchmark::State& state) {
  pc::Memory memory;
  pc::Video video(memory);
  // Any argument but 50 selects 25 rows.
  video.set_mode(state.range(0) == 50 ? pc::mode_text80x50 : pc::mode_text80x25);
  std::uint8_t* page = video.page(0);
  for (int i = 0; i < video.rows() * video.columns(); ++i) {
    // Both factors are odd, so 256 successive cells take every character and every attribute once;
    // cell 37 gets character 259 - 256 = 3.
    page[2 * i] = static_cast<std::uint8_t>(i * 7);
    page[2 * i + 1] = static_cast<std::uint8_t>(i * 13);
  }
  frame_loop(state, video, true);
}
BENCHMARK(BM_WindowTextFrame)->ArgName("rows")->Arg(25)->Arg(50);

void BM_WindowGraphicsFrame(benchmark::State& state) {
  pc::Memory memory;
  pc::Video video(memory);
  video.set_mode(pc::mode_graphics640x480);
  auto fb = video.framebuffer();
  // Neighbouring pixels always differ, cycling through values 0 to 15.
  for (std::size_t i = 0; i < fb.size(); ++i) fb[i] = static_cast<std::uint8_t>(i % 16);
  frame_loop(state, video, true);
}
BENCHMARK(BM_WindowGraphicsFrame);

}  // namespace

BENCHMARK_MAIN();
