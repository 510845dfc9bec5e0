// A freshly booted PC on the headless host, with helpers to read its text screen.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dos/program.h"
#include "host/headless.h"
#include "pc/machine.h"
#include "rtl/console/console_lib.h"

class Console : public ::testing::Test {
 protected:
  Console() { dos::start(host); }

  // The cell at 1-based screen column x, row y: character and attribute.
  static std::uint8_t ch(int x, int y) { return cell(x, y)[0]; }
  static std::uint8_t attr(int x, int y) { return cell(x, y)[1]; }
  // The characters of screen row y, columns x0..x1.
  static std::string text(int x0, int x1, int y) {
    std::string s;
    for (int x = x0; x <= x1; ++x) s += static_cast<char>(ch(x, y));
    return s;
  }
  static void set_cell(int x, int y, std::uint8_t c, std::uint8_t a) {
    cell(x, y)[0] = c;
    cell(x, y)[1] = a;
  }
  // A field as the form shows it: a run of ≡ in dark grey, then a label cell in light blue.
  static void draw_field(int x, int y, int width) {
    for (int i = 0; i < width; ++i) set_cell(x + i, y, 0xF0, 0x08);
    set_cell(x + width, y, 'L', 0x09);
  }
  // The hardware cursor, 1-based screen column and row.
  static std::pair<int, int> cursor() {
    const pc::CursorPos c = pc::machine().video.cursor(pc::machine().video.active_page());
    return {c.column + 1, c.row + 1};
  }

  host::HeadlessHost host;

 private:
  static std::uint8_t* cell(int x, int y) {
    pc::Video& v = pc::machine().video;
    return v.visible_page() + ((y - 1) * v.columns() + (x - 1)) * 2;
  }
};
