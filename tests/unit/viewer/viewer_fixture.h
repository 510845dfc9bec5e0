// Fixtures for the viewer's tests: a freshly booted PC on the headless host with the viewer's
// start state, a private current directory for files, and readers for the screen.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos/files.h"
#include "dos/heap.h"
#include "dos/program.h"
#include "host/headless.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "temp_dir.h"
#include "viewer/viewer.h"

namespace viewer_test {

using namespace std::chrono_literals;

struct Cell {
  int x, y;
  std::uint8_t ch, attr;
};

// A headless host that also reports every wait of the program's clock, so that a test can look
// at the screen between the frames of an effect.
class WatchedHost : public host::HeadlessHost {
 public:
  std::function<void(std::chrono::nanoseconds)> on_delay;
  void wait_until(std::chrono::nanoseconds t) override {
    host::HeadlessHost::wait_until(t);
    if (on_delay) on_delay(t);
  }
  // Called each time the keyboard asks the host for new input.
  std::function<void()> on_poll;
  void poll_input() override {
    host::HeadlessHost::poll_input();
    if (on_poll) on_poll();
  }
};

class ViewerTest : public ::testing::Test {
 public:
  ViewerTest() {
    std::memcpy(image_at_start_, viewer::image, sizeof image_at_start_);
    boot_fresh();
  }
  // The title image is the program's data; a test that changed it gives it back.
  ~ViewerTest() override { std::memcpy(viewer::image, image_at_start_, sizeof image_at_start_); }

  // A freshly booted PC with the viewer's start state (the host's clock runs on).
  void boot_fresh() {
    dos::start(host);
    viewer::msdelay = 0;
    viewer::status = 0;
    viewer::numf = 0;
    viewer::botline = 24;
    viewer::curattr = 7;
  }

  // Readers and writers of the screen.

  static std::uint8_t* page(int n = 0) {
    return pc::far(0xB800, static_cast<std::uint16_t>(n * 4096));
  }
  static Cell cell(int x, int y, int pg = 0) {
    const std::uint8_t* c = page(pg) + y * 160 + x * 2;
    return {x, y, c[0], c[1]};
  }
  static void put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
    std::uint8_t* c = page() + y * 160 + x * 2;
    c[0] = ch;
    c[1] = attr;
  }
  // The characters of row `y`, columns x0..x1.
  static std::string text(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; ++x) s += static_cast<char>(cell(x, y).ch);
    return s;
  }
  // The pause bar stands on row `y` (its running capital anywhere).
  static bool bar_on(int y) {
    std::string s = text(y, 31, 48);
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    return s == "awaiting keystroke" && cell(27, y).ch == 0xDD && cell(52, y).ch == 0xDE;
  }
  static std::pair<int, int> cursor() { return {viewer::cursor_a[0], viewer::cursor_a[1]}; }
  static std::uint8_t active_page() { return pc::machine().video.active_page(); }
  std::chrono::nanoseconds now() { return host.now(); }

  // Fills the 80 × 25 screen with a pattern that no routine writes; untouched_cell() is what
  // each cell then holds.
  static Cell untouched_cell(int x, int y) {
    return {x, y, static_cast<std::uint8_t>('A' + (x + y) % 26),
            static_cast<std::uint8_t>(0x10 + y % 7)};
  }
  static void fill_pattern() {
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 80; ++x) {
        const Cell c = untouched_cell(x, y);
        put(x, y, c.ch, c.attr);
      }
  }

  // Draws `bytes` as an ANSI file with the renderer.
  void paint_bytes(const std::string& bytes) {
    dir.write("art.ans", bytes);
    const int f = dos::open_read("art.ans");
    ASSERT_GT(f, 0);
    viewer::paint(f);
    dos::close(f);
  }

  WatchedHost host;
  TempDir dir;  // the current directory

 private:
  std::uint8_t image_at_start_[4000];
};

}  // namespace viewer_test
