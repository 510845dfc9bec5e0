// The terminal host: bytes written for a screen of art and for a one-cell change, each against
// the smallest output that could do it, the cost of a key test with nothing pending, and how
// fast the input is read (a paste, a string that never ends).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/headless.h"
#include "host/terminal/terminal.h"
#include "host/terminal/terminal_graphics.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_presenter.h"
#include "host/text_colors.h"
#include "pc/machine.h"
#include "pc/regs.h"
#include "pc/video.h"

namespace {

using Screen = std::array<std::uint8_t, 80 * 25 * 2>;

// A screen the way ANSI art is made: runs of shading and block characters in a few colours
// a row, with black gaps.
Screen art() {
  Screen s{};
  std::mt19937 random(1994);
  const std::uint8_t shades[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 'Z', 'u', 'l'};
  int i = 0;
  while (i < 80 * 25) {
    const int run = 1 + static_cast<int>(random() % 12);
    const bool gap = random() % 3 == 0;
    const auto attr = static_cast<std::uint8_t>(gap ? 0x07 : random() % 128);
    for (int k = 0; k < run && i < 80 * 25; ++k, ++i) {
      s[static_cast<std::size_t>(2 * i)] = gap ? ' ' : shades[random() % std::size(shades)];
      s[static_cast<std::size_t>(2 * i + 1)] = attr;
    }
  }
  return s;
}

host::TerminalCaps caps_for(int mode, bool synchronized) {
  host::TerminalCaps caps;
  caps.colors = static_cast<host::ColorMode>(mode);
  caps.synchronized_update = synchronized;
  return caps;
}

std::size_t cup_cost(int row, int column) {
  return std::string("\x1B[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H")
      .size();
}

// Painting every cell explicitly from an unknown state: the cursor home, each glyph, and a
// colour change wherever the colour changes in reading order; an 80-column terminal wraps
// from row to row by itself.
std::size_t smallest_full(const Screen& s, host::ColorMode mode) {
  const host::ColorCodes colors(mode);
  host::Pen pen;
  std::size_t n = 3;  // ESC [ H
  std::string sgr;
  for (int i = 0; i < 80 * 25; ++i) {
    const std::uint8_t attr = s[static_cast<std::size_t>(2 * i + 1)];
    sgr.clear();
    colors.select(attr & 0x0F, attr >> 4 & 0x07, pen, sgr);
    n +=
        sgr.size() + static_cast<std::size_t>(host::glyph(s[static_cast<std::size_t>(2 * i)]).size);
  }
  return n;
}

void BM_FullScreenOfArt(benchmark::State& state) {
  const Screen s = art();
  const auto mode = static_cast<host::ColorMode>(state.range(0));
  const bool synchronized = state.range(1) != 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    host::Presenter presenter(caps_for(static_cast<int>(mode), synchronized), 80);
    std::string out;
    presenter.frame(s.data(), 25, true, host::TerminalCursor{}, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  const std::size_t least = smallest_full(s, mode);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["smallest"] = static_cast<double>(least);
  state.counters["ratio"] = static_cast<double>(bytes) / static_cast<double>(least);
}
BENCHMARK(BM_FullScreenOfArt)->ArgNames({"colors", "sync"})->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

void BM_OneCellChange(benchmark::State& state) {
  Screen s = art();
  const auto mode = static_cast<host::ColorMode>(state.range(0));
  const bool synchronized = state.range(1) != 0;
  host::Presenter presenter(caps_for(static_cast<int>(mode), synchronized), 80);
  std::string out;
  presenter.frame(s.data(), 25, true, host::TerminalCursor{}, out);
  const int row = 12, column = 40;
  std::uint8_t* cell = s.data() + 2 * (row * 80 + column);
  const std::uint8_t looks[2][2] = {{0xDB, 0x1E}, {0xB1, 0x4A}};
  const host::ColorCodes colors(mode);
  std::size_t bytes = 0, least = 0;
  int k = 0;
  for (auto _ : state) {
    cell[0] = looks[k][0];
    cell[1] = looks[k][1];
    out.clear();
    presenter.frame(s.data(), 25, true, host::TerminalCursor{}, out);
    bytes = out.size();
    // The cursor to the cell, its colours (changed from the other look's), its glyph.
    host::Pen pen;
    std::string sgr;
    colors.select(looks[1 - k][1] & 0x0F, looks[1 - k][1] >> 4, pen, sgr);
    sgr.clear();
    colors.select(looks[k][1] & 0x0F, looks[k][1] >> 4, pen, sgr);
    least = cup_cost(row, column) + sgr.size() +
            static_cast<std::size_t>(host::glyph(looks[k][0]).size);
    k = 1 - k;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["smallest"] = static_cast<double>(least);
  state.counters["ratio"] = static_cast<double>(bytes) / static_cast<double>(least);
}
BENCHMARK(BM_OneCellChange)->ArgNames({"colors", "sync"})->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

// The blanks of a screen of art turned into other blanks (a space, NUL or FFh) with other
// foregrounds on the same backgrounds, as a clear in another attribute does: nothing to write,
// since the terminal shows them as they are.
void BM_BlanksThatLookAlike(benchmark::State& state) {
  Screen s = art();
  host::Presenter presenter(caps_for(0, true), 80);
  std::string out;
  presenter.frame(s.data(), 25, true, host::TerminalCursor{}, out);
  const std::uint8_t blanks[] = {0x20, 0x00, 0xFF};
  std::size_t bytes = 0, cells = 0;
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    k = (k + 1) % 3;
    cells = 0;
    for (std::size_t i = 0; i < s.size(); i += 2) {
      if (s[i] != 0x20 && s[i] != 0x00 && s[i] != 0xFF) continue;
      s[i] = blanks[k];
      s[i + 1] = static_cast<std::uint8_t>((s[i + 1] & 0x70) | ((s[i + 1] + 5) & 0x0F));
      ++cells;
    }
    out.clear();
    state.ResumeTiming();
    presenter.frame(s.data(), 25, true, host::TerminalCursor{}, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["blanks_changed"] = static_cast<double>(cells);
}
BENCHMARK(BM_BlanksThatLookAlike);

// One whole frame of the graphics screen (every pixel set) for a terminal of 80 × 25 or 160 × 50
// cells, as block symbols or as sixels.
void BM_GraphicsFrame(benchmark::State& state) {
  host::TerminalCaps caps;
  caps.colors = host::ColorMode::direct;
  caps.pixels = state.range(0) == 0 ? host::PixelMode::none : host::PixelMode::sixel;
  caps.cell_width = 10;
  caps.cell_height = 20;
  const int columns = static_cast<int>(state.range(1));
  host::GraphicsEncoder encoder(caps);
  std::vector<std::uint8_t> fb(pc::graphics_width * pc::graphics_height);
  for (std::size_t i = 0; i < fb.size(); ++i)
    fb[i] = static_cast<std::uint8_t>(i / 640 / 30 + i % 640 / 40);
  std::string out;
  for (auto _ : state) {
    out.clear();
    encoder.frame(fb, columns, columns * 5 / 16, true, out);  // whole, as after a mode change
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_GraphicsFrame)
    ->ArgNames({"sixel", "columns"})
    ->ArgsProduct({{0, 1}, {80, 160}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A picture like appgen's title: cross-hatched light blue letters, green blocks and a blue
// ring around (300, 300), 75 pixels high and `r` wide (drawn by nearest points, two rings
// thick, as the pulse leaves it).
void draw_title(std::vector<std::uint8_t>& fb, int r) {
  for (int y = 0; y < pc::graphics_height; ++y)
    for (int x = 0; x < pc::graphics_width; ++x) {
      std::uint8_t c = 0;
      if (y >= 60 && y < 200 && x >= 70 && x < 570 && (x / 60) % 2 == 0)
        c = ((x + y) % 8 == 0 || (x - y + 800) % 8 == 0) ? 9 : 0;
      if (y >= 250 && y <= 400 && ((x >= 40 && x <= 130) || (x >= 500 && x <= 590))) c = 2;
      fb[static_cast<std::size_t>(y * pc::graphics_width + x)] = c;
    }
  for (int k = 0; k < 2; ++k)
    for (int a = 0; a < 3600; ++a) {
      const double t = a * 3.14159265358979 / 1800;
      const int x = 300 + static_cast<int>((r - k) * std::cos(t));
      const int y = 300 + static_cast<int>(75 * std::sin(t));
      fb[static_cast<std::size_t>(y * pc::graphics_width + x)] = 1;
    }
}

// The frames of the title while the ring pulses, each against the last: bytes a frame and a
// second at the host's 10 pixel frames a second. Modes: 0 sixel, 1 kitty with frame edits
// (kitty itself), 2 kitty with a new image a frame (other terminals of its protocol), 3, 4 and
// 5 block symbols in direct, 256 and 16 colours (tmux, ssh, the Linux console, plain xterm;
// these come at the host's 15 symbol frames a second).
void BM_TitlePulse(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  host::TerminalCaps caps;
  caps.colors = mode == 4   ? host::ColorMode::indexed256
                : mode == 5 ? host::ColorMode::ansi16
                            : host::ColorMode::direct;
  caps.pixels = mode == 0  ? host::PixelMode::sixel
                : mode < 3 ? host::PixelMode::kitty
                           : host::PixelMode::none;
  caps.kitty_frame_edits = mode == 1;
  caps.synchronized_update = true;
  caps.cell_width = 10;
  caps.cell_height = 20;
  host::GraphicsEncoder encoder(caps);
  std::vector<std::uint8_t> fb(pc::graphics_width * pc::graphics_height);
  draw_title(fb, 100);
  std::string out;
  encoder.frame(fb, 100, 30, true, out);
  int r = 100, step = -7;
  std::size_t bytes = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    r += step;
    if (r < 8 || r > 93) step = -step;
    draw_title(fb, r);
    out.clear();
    state.ResumeTiming();
    encoder.frame(fb, 100, 30, false, out);
    bytes += out.size();
    ++frames;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
  state.counters["bytes_per_s_at_10fps"] =
      10.0 * static_cast<double>(bytes) / static_cast<double>(frames);
  state.counters["bytes_per_s_at_host_rate"] =
      (mode < 3 ? 10.0 : 15.0) * static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_TitlePulse)->ArgName("mode")->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// A pseudo-terminal whose other end is read and dropped, for a live terminal host.
class DrainedPty {
 public:
  DrainedPty() {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ::openpty(&master_, &slave_, nullptr, nullptr, &ws);
    drain_ = std::thread([this] {
      char buf[65536];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
          [[maybe_unused]] const ssize_t n = ::read(master_, buf, sizeof buf);
        }
      }
    });
  }
  ~DrainedPty() {
    stop_ = true;
    drain_.join();
    ::close(slave_);
    ::close(master_);
  }
  int slave() const { return slave_; }

 private:
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

host::TerminalConfig pty_config(int fd) {
  host::TerminalConfig config;
  config.input_fd = fd;
  config.output_fd = fd;
  config.env = [](const char* name) -> const char* {
    return std::string_view(name) == "TERM" ? "xterm-256color" : nullptr;
  };
  config.probe_timeout = std::chrono::milliseconds(0);
  return config;
}

void BM_KeyTestNothingPending_Terminal(benchmark::State& state) {
  DrainedPty pty;
  host::TerminalHost host(pty_config(pty.slave()));
  pc::machine().boot(host);
  pc::Keyboard& keyboard = pc::machine().keyboard;
  for (auto _ : state) benchmark::DoNotOptimize(keyboard.key_waiting());
  host.finish(0);
}
BENCHMARK(BM_KeyTestNothingPending_Terminal);

void BM_KeyTestNothingPending_Terminal_Int16(benchmark::State& state) {
  DrainedPty pty;
  host::TerminalHost host(pty_config(pty.slave()));
  pc::machine().boot(host);
  pc::Regs r;
  for (auto _ : state) {
    r.ah = 0x01;
    pc::int86(0x16, r);
    benchmark::DoNotOptimize(r.zero);
  }
  host.finish(0);
}
BENCHMARK(BM_KeyTestNothingPending_Terminal_Int16);

void BM_KeyTestNothingPending_Terminal_Int21(benchmark::State& state) {
  DrainedPty pty;
  host::TerminalHost host(pty_config(pty.slave()));
  pc::machine().boot(host);
  pc::Regs r;
  for (auto _ : state) {
    r.ah = 0x0B;
    pc::int86(0x21, r);
    benchmark::DoNotOptimize(r.al);
  }
  host.finish(0);
}
BENCHMARK(BM_KeyTestNothingPending_Terminal_Int21);

void BM_HostPollNothingPending(benchmark::State& state) {
  DrainedPty pty;
  host::TerminalHost host(pty_config(pty.slave()));
  pc::machine().boot(host);
  pc::Host& base = host;
  for (auto _ : state) {
    base.poll_input();
    benchmark::ClobberMemory();
  }
  host.finish(0);
}
BENCHMARK(BM_HostPollNothingPending);

void BM_KeyTestNothingPending_Headless(benchmark::State& state) {
  host::HeadlessHost host;
  pc::machine().boot(host);
  pc::Keyboard& keyboard = pc::machine().keyboard;
  for (auto _ : state) benchmark::DoNotOptimize(keyboard.key_waiting());
}
BENCHMARK(BM_KeyTestNothingPending_Headless);

// Decoding 1 MB of input as it comes from the terminal in 64 KB reads: a paste of text with
// lines (0), a paste with cursor keys among it (1), a DCS string that never ends (2).
void BM_DecodeInput(benchmark::State& state) {
  std::string piece;
  const int kind = static_cast<int>(state.range(0));
  while (piece.size() < 65536) {
    if (kind == 0) piece += "The quick brown fox jumps over the lazy dog.\r";
    if (kind == 1) piece += "abc\x1B[Adef\x1B[1;5C ";
    if (kind == 2) piece += "0123456789abcdef";
  }
  std::vector<std::uint16_t> out;
  for (auto _ : state) {
    host::KeyDecoder decoder("xterm-256color");
    auto t = std::chrono::nanoseconds(0);
    if (kind == 2) decoder.feed("\x1BP1$r", t, out);
    for (int i = 0; i < 16; ++i, t += std::chrono::milliseconds(1)) {
      decoder.feed(piece, t, out);
      out.clear();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 16 *
                          static_cast<std::int64_t>(piece.size()));
}
BENCHMARK(BM_DecodeInput)->ArgName("kind")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
