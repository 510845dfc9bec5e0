// The colour VGA: text modes 3 and 64, the 640 × 480 × 16 graphics mode, and the video BIOS.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "pc/bios_data.h"
#include "pc/memory.h"
#include "pc/regs.h"

namespace pc {

inline constexpr std::uint8_t mode_text80x25 = 3;
inline constexpr std::uint8_t mode_text80x50 = 64;
inline constexpr std::uint8_t mode_graphics640x480 = 0x12;

inline constexpr std::uint16_t text_segment = 0xB800;
inline constexpr int graphics_width = 640;
inline constexpr int graphics_height = 480;

// The default VGA palette of the 16 colour numbers, as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> vga_palette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct CursorPos {
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  bool operator==(const CursorPos&) const = default;
};

struct CursorShape {
  std::uint8_t start = 6;  // top scan line; bit 5 set hides the cursor
  std::uint8_t end = 7;    // bottom scan line
  bool hidden() const { return (start & 0x20) != 0; }
  bool operator==(const CursorShape&) const = default;
};

// Video state lives where the BIOS keeps it, in the BIOS data area, so that a program reading
// 0040:0050 sees what the BIOS calls see; this class is the BIOS working on it.
class Video {
 public:
  explicit Video(Memory& memory) : mem_(memory) {}

  // Function 00h: sets `mode` and, as the BIOS does, blanks the screen (text cells become
  // blanks in attribute 07h, the framebuffer black), homes every page's cursor, selects page 0
  // and restores the underline cursor. Unknown modes are ignored.
  void set_mode(std::uint8_t mode);
  void reset() { set_mode(mode_text80x25); }

  std::uint8_t mode() const { return mem_.byte(bda::video_mode); }
  bool text_mode() const { return mode() != mode_graphics640x480; }
  int columns() const;
  int rows() const;
  int pages() const;
  std::uint16_t page_bytes() const;
  int char_height() const;

  std::uint8_t active_page() const;
  void select_page(std::uint8_t page);  // function 05h
  // Start of text page `page` in memory (B800:0000 + page × page size).
  std::uint8_t* page(std::uint8_t page);
  const std::uint8_t* page(std::uint8_t page) const;
  std::uint8_t* visible_page() { return page(active_page()); }

  CursorPos cursor(std::uint8_t page) const;
  void set_cursor(std::uint8_t page, CursorPos pos);  // function 02h
  CursorShape cursor_shape() const;
  void set_cursor_shape(CursorShape shape);  // function 01h

  // Functions 06h and 07h on the active page: the window moves `lines` rows up or down, the
  // rows brought in are blanks in `fill`; 0 lines, or as many as the window is high, blanks it.
  void scroll_up(std::uint8_t lines, std::uint8_t fill, int top, int left, int bottom, int right);
  void scroll_down(std::uint8_t lines, std::uint8_t fill, int top, int left, int bottom, int right);
  // Called with each row that a scroll up of a full-width window from row 0 pushes off the top
  // of the active page, top row first, before it goes: lets a tool keep all of a tall picture.
  std::function<void(std::span<const std::uint8_t> row)> on_scroll_off;

  // Function 09h: `count` copies of (ch, attr) from the page's cursor on; the cursor stays.
  void write_cells(std::uint8_t page, std::uint8_t ch, std::uint8_t attr, std::uint16_t count);
  // Function 08h: the character and attribute under the page's cursor.
  std::uint16_t read_cell(std::uint8_t page) const;
  // Function 0Eh on the active page: CR, LF, BS and BEL act, every other byte is written in
  // the attribute its cell already has; the screen scrolls up at the bottom.
  void teletype(std::uint8_t ch);
  // Writes any byte, control bytes included, as its glyph in the attribute its cell already
  // has and moves on as the teletype does: what a line editor echoes.
  void teletype_glyph(std::uint8_t ch);

  // The graphics framebuffer: one byte per pixel holding its colour number 0..15.
  std::span<std::uint8_t> framebuffer() { return framebuffer_; }
  std::span<const std::uint8_t> framebuffer() const { return framebuffer_; }
  // Drawing code calls this after changing the framebuffer, so that a host redraws it.
  void framebuffer_changed() { ++framebuffer_generation_; }
  std::uint64_t framebuffer_generation() const { return framebuffer_generation_; }

  // The video BIOS, interrupt 10h.
  void int10(Regs& r);

 private:
  // The teletype's line feed: the next row, or the screen scrolled up at the bottom.
  void teletype_new_line(CursorPos& c);
  void scroll(bool up, std::uint8_t lines, std::uint8_t fill, int top, int left, int bottom,
              int right);

  Memory& mem_;
  std::array<std::uint8_t, graphics_width * graphics_height> framebuffer_{};
  std::uint64_t framebuffer_generation_ = 0;
};

}  // namespace pc
