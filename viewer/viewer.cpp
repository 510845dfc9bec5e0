#include "viewer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dos/console.h"
#include "dos/files.h"
#include "dos/heap.h"
#include "dos/program.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/video.h"

namespace viewer {

std::uint8_t curattr = 7;
std::int16_t botline = 24;
std::int16_t status = 0;
std::int16_t msdelay = 0;
int numf = 0;
std::uint8_t* cursor_a = pc::far(0x0000, 0x0450);

namespace {

constexpr std::uint16_t video_seg = 0xB800;
constexpr std::uint16_t page1_seg = 0xB900;
constexpr std::uint16_t page2_seg = 0xBA00;
constexpr int row_bytes = 160;
constexpr int screen_bytes = 4000;

// The renderer owns rows 0..49 of page 0 in both modes.
constexpr std::int16_t region_last_row = 49;
constexpr int region_bytes = 8000;

std::uint8_t* vmem(std::uint16_t seg = video_seg) {
  return pc::far(seg, 0);
}

// Function 05h for page 0, which also puts the hardware cursor on the page-0 cursor bytes.
void showpage0() {
  pc::Regs r;
  r.ah = 0x05;
  r.al = 0;
  videoint(r);
}

// Function 06h on rows 0..botline in curattr: one row up, or blank with 0.
void scrollwin(std::uint8_t lines) {
  pc::Regs r;
  r.ah = 0x06;
  r.al = lines;
  r.bh = curattr;
  r.ch = 0;
  r.cl = 0;
  r.dh = static_cast<std::uint8_t>(botline);
  r.dl = 79;
  videoint(r);
}

// DOS console input: is a character waiting (21h/0Bh); read one without echo (21h/07h). The
// renderer asks after every item it draws, so it takes DOS's console input straight rather
// than through the interrupt's register set.
bool key_waiting() {
  return dos::char_waiting();
}

std::uint8_t read_char() {
  return dos::read_char();
}

// BIOS keyboard read (16h/00h): waits for a key and returns its key word.
std::uint16_t read_key() {
  pc::Regs r;
  r.ah = 0x00;
  pc::int86(0x16, r);
  return r.ax();
}

// Video BIOS 00h: sets a text mode, which blanks the screen.
void set_mode(std::uint8_t mode) {
  pc::Regs r;
  r.ah = 0x00;
  r.al = mode;
  pc::int86(0x10, r);
}

}  // namespace

// ---- Display state and text output ----

void videoint(const pc::Regs& r) {
  // The BIOS gets a copy, so whatever it does to the registers the caller's set survives.
  pc::Regs bios = r;
  pc::int86(0x10, bios);
}

void goxy(std::int8_t x, std::int8_t y) {
  if (x < 0) x = 0;
  if (x > 79) x = 79;
  if (y < 0) y = 0;
  if (static_cast<std::int16_t>(y) > botline) y = static_cast<std::int8_t>(botline);
  cursor_a[0] = static_cast<std::uint8_t>(x);
  cursor_a[1] = static_cast<std::uint8_t>(y);
  showpage0();
}

void out1ch(std::uint8_t ch) {
  pc::Regs r;
  r.ah = 0x09;
  r.al = ch;
  r.bh = 0;
  r.bl = curattr;
  r.set_cx(1);
  videoint(r);
  ++cursor_a[0];
  if (static_cast<std::int8_t>(cursor_a[0]) >= 79) {
    cursor_a[0] = 0;
    if (cursor_a[1] == botline)
      scrollwin(1);
    else
      ++cursor_a[1];
  }
  showpage0();
}

void outch(std::uint8_t ch) {
  if (ch >= 0x20) {
    out1ch(ch);
    return;
  }
  switch (ch) {
    case 0x0D:  // CR
      cursor_a[0] = 0;
      showpage0();
      break;
    case 0x0A:  // LF
      lf();
      break;
    case 0x0C:  // FF
      clrscrb();
      break;
    case 0x08:  // BS
      bs();
      break;
    default:  // every other control byte is ignored
      break;
  }
}

void outs(const char* s) {
  for (; *s != '\0'; ++s) outch(static_cast<std::uint8_t>(*s));
}

void npr(const char* fmt, ...) {
  static char s[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(s, sizeof s, fmt, ap);
  va_end(ap);
  outs(s);
}

void lf() {
  if (cursor_a[1] == botline)
    scrollwin(1);
  else
    ++cursor_a[1];
  showpage0();
}

void bs() {
  if (cursor_a[0] != 0) {
    --cursor_a[0];
  } else if (cursor_a[1] != 0) {
    cursor_a[0] = 79;
    --cursor_a[1];
  }
  showpage0();
}

void clrscrb() {
  scrollwin(0);
  goxy(0, 0);
}

// ---- Scrolling, screen save and screen effects ----

namespace {

// Video BIOS 06h (up) or 07h (down) on the window x..a, y..b; new rows blank in attribute 7.
void bios_scroll(std::uint8_t function, std::uint8_t x, std::uint8_t y, std::uint8_t a,
                 std::uint8_t b, std::uint8_t l) {
  pc::Regs r;
  r.ah = function;
  r.al = l;
  r.bh = 7;
  r.ch = y;
  r.cl = x;
  r.dh = b;
  r.dl = a;
  pc::int86(0x10, r);
}

}  // namespace

void scroll_up1(std::uint8_t x, std::uint8_t y, std::uint8_t a, std::uint8_t b, std::uint8_t l) {
  bios_scroll(0x06, x, y, a, b, l);
}

void scroll_down1(std::uint8_t x, std::uint8_t y, std::uint8_t a, std::uint8_t b, std::uint8_t l) {
  bios_scroll(0x07, x, y, a, b, l);
}

void scroll_up(std::uint8_t l) {
  scroll_up1(0, 0, 79, static_cast<std::uint8_t>(botline), l);
}

void refresh(std::uint8_t p) {
  pc::Regs r;
  r.ah = 0x05;
  r.al = p;
  pc::int86(0x10, r);
}

namespace {

// The end of the program when an allocation fails: the message at the cursor, status 255.
[[noreturn]] void nomemory(std::size_t size) {
  static char s[64];
  std::snprintf(s, sizeof s, "Unable to allocate memory: (x%u bytes)", static_cast<unsigned>(size));
  outs(s);
  dos::exit_shown(255, s);
}

}  // namespace

std::uint8_t* savescr(std::int16_t x, std::int16_t y, std::int16_t a, std::int16_t b) {
  const auto size = static_cast<std::uint16_t>((a - x + 1) * 2 * (b - y + 1));
  auto* buf = size == 0 ? nullptr : static_cast<std::uint8_t*>(dos::heap_alloc(size));
  if (buf == nullptr) nomemory(size);
  std::uint8_t* p = buf;
  for (int row = y; row <= b && a >= x; ++row) {
    const std::uint8_t* cell = vmem() + row * row_bytes + x * 2;
    const auto n = static_cast<std::size_t>((a - x + 1) * 2);
    std::memcpy(p, cell, n);
    p += n;
  }
  return buf;
}

void flicker(const std::uint8_t* buf, std::int16_t ln, std::int16_t dlay) {
  std::uint8_t* page1 = vmem(page1_seg);
  std::uint8_t* page2 = vmem(page2_seg);
  refresh(1);
  std::memset(page1, 0, screen_bytes);
  std::memset(page2, 0, screen_bytes);
  for (int k = 1; k <= 80; ++k) {
    const auto n = static_cast<std::size_t>(k * 2);
    for (int y = 0; y < ln; ++y)
      std::memcpy(page1 + y * row_bytes, buf + y * row_bytes + (80 - k) * 2, n);
    refresh(1);
    pc::delay(static_cast<unsigned>(dlay));
    for (int y = 0; y < ln; ++y)
      std::memcpy(page2 + y * row_bytes + (80 - k) * 2, buf + y * row_bytes, n);
    refresh(2);
    pc::delay(static_cast<unsigned>(dlay));
  }
  std::memcpy(vmem(), page1, screen_bytes);
  refresh(0);
}

void phaseout() {
  for (int i = 0; i < 25; ++i) {
    scroll_up1(0, 0, 19, 24, 1);
    scroll_up1(40, 0, 59, 24, 1);
    scroll_down1(20, 0, 39, 24, 1);
    scroll_down1(60, 0, 79, 24, 1);
    pc::delay(7);
  }
}

void overlay(const std::uint8_t* buf, std::int16_t numb, std::int16_t start) {
  std::uint8_t* pg = vmem();
  for (int i = 0; i < numb; i += 2) {
    if (static_cast<std::int8_t>(buf[i]) > 0 || static_cast<std::int8_t>(buf[i + 1]) > 0) {
      pg[start + i] = buf[i];
      pg[start + i + 1] = buf[i + 1];
    }
  }
}

void closedown() {
  scroll_up(0);
  overlay(closes, 2720, 640);
  overlay(lword, 800, 2880);
}

// ---- The renderer ----

void eeol(std::int8_t x, std::int8_t y) {
  std::memset(vmem() + y * row_bytes + x * 2, 0, static_cast<std::size_t>((80 - x) * 2));
}

void paint(int f) {
  static constexpr std::uint8_t map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::uint8_t* const pg = vmem();

  dos::seek(f, 0, dos::seek_set);
  const std::int32_t l = dos::filelength(f);
  std::memset(pg, 0, region_bytes);
  refresh(0);

  std::int32_t cnt = 0;
  std::int16_t x = 0, y = 0, xs = 0, ys = 0;
  std::uint8_t attr = 7, fg = 0, bg = 0;
  std::int16_t bold = 0, blink = 0;
  std::int16_t lines = 0;
  char s[41] = {};
  std::int16_t apn = 0;
  std::int16_t arg[15] = {};
  std::int16_t an = 0;
  std::uint8_t done = 0, ch = 0;
  curattr = 7;
  // Only the file list changes the options and the mode, so they hold while a file is drawn.
  const std::int16_t last_row = botline;
  const bool paging = (status & opt_pause) != 0;
  const bool mono = (status & opt_monoc) != 0;
  const auto wait_ms = static_cast<unsigned>(msdelay);

  // Positions and counts are 16-bit, and wrap as 16-bit numbers do.
  auto i16 = [](int v) { return static_cast<std::int16_t>(v); };
  // One byte a read request, as the run time's read() gives it; false when none comes.
  auto getb = [&](std::uint8_t& b) {
    ++cnt;
    std::uint8_t got;
    if (dos::read(f, &got, 1) != 1) return false;
    b = got;
    return true;
  };
  // The start of row y in page 0, kept as y changes, so a character is one store away.
  std::uint8_t* row = pg;
  auto newline = [&] {
    if (y < last_row) [[likely]] {
      ++y;
      row += row_bytes;
    } else {
      scroll_up(1);
    }
    lines = i16(lines + 1);
  };

  while (cnt < l && done == 0) {
    std::uint8_t c = 0;
    if (!getb(c)) {
      // A byte that cannot be read is skipped; but where the file now ends (it was cut short
      // while it was drawn) there is nothing more to read, and the drawing ends.
      if (dos::eof(f) != 0) break;
    } else if (c > 0x1B || (c != 0x1B && c != 0x0A && c != 0x0D)) [[likely]] {
      // A character, stored with attr at (x, y): the common case, so tested first.
      row[x * 2] = c;
      row[x * 2 + 1] = attr;
      x = i16(x + 1);
      pc::delay(wait_ms);
    } else if (c == 0x1B) {
      std::uint8_t c2 = 0;
      if (!getb(c2)) {
        // ESC at the end of the file: dropped.
      } else if (c2 != '[') {
        x = i16(x + 2);
      } else {
        apn = 0;
        an = 0;
        bool cut = false;
        std::uint8_t fin = 0;
        for (;;) {
          if (!getb(fin)) {
            cut = true;
            break;
          }
          if (fin >= '0' && fin <= '9') {
            if (apn < 40) s[apn++] = static_cast<char>(fin);
            continue;
          }
          // ";" or the final byte closes the parameter being read: the low 16 bits of the
          // decimal value of its digits go to arg[an]; parameters past the 15th are dropped.
          s[apn] = '\0';
          std::uint16_t v = 0;
          for (const char* d = s; *d != '\0'; ++d)
            v = static_cast<std::uint16_t>(v * 10 + (*d - '0'));
          if (an < 15) arg[an++] = static_cast<std::int16_t>(v);
          apn = 0;
          if (fin != ';') break;
        }
        if (!cut) {
          const std::int16_t n0 = arg[0];
          std::int16_t n = n0;
          if ((fin == 'A' || fin == 'B' || fin == 'C' || fin == 'D') && n == 0) n = 1;
          const std::int16_t oldy = y;
          switch (fin) {
            case 'A':  // cursor up
              y = i16(y - n);
              if (y < 0) y = 0;
              lines = i16(lines - n);
              break;
            case 'B': {  // cursor down
              const std::int16_t to = i16(y + n);
              if (to < last_row) {
                y = to;
              } else if (to == last_row) {
                y = last_row;
              } else {
                // More rows than the window holds blank it, as the BIOS does; never 0.
                scroll_up(static_cast<std::uint8_t>(std::min(to - last_row, 255)));
                y = last_row;
              }
              lines = i16(lines + n);
              break;
            }
            case 'C':  // cursor forward
              x = i16(x + n);
              if (x > 79) x = 79;
              break;
            case 'D':  // cursor back
              x = i16(x - n);
              if (x < 0) x = 0;
              break;
            case 'H': {  // cursor position
              std::int16_t r = arg[0];
              std::int16_t k = an > 1 ? arg[1] : 0;
              if (r == 0) r = 1;
              if (k == 0) k = 1;
              y = i16(r - 1);
              x = i16(k - 1);
              break;
            }
            case 'J':  // erase display
              if (n0 == 2) {
                clrscrb();
                x = 0;
                y = 0;
                lines = 0;
              }
              break;
            case 'K':  // erase line
              eeol(static_cast<std::int8_t>(x), static_cast<std::int8_t>(y));
              break;
            case 'm':  // graphic rendition
              if (mono) break;
              for (int i = 0; i < an; ++i) {
                const std::int16_t p = arg[i];
                if (p == 0) {
                  bold = 0;
                  blink = 0;
                  attr = 7;
                } else if (p == 1) {
                  bold = 1;
                } else if (p == 5) {
                  blink = 1;
                } else if ((p >= 30 && p <= 37) || (p >= 40 && p <= 47)) {
                  fg = attr & 0x0F;
                  bg = attr >> 4;
                  if (p <= 37)
                    fg = map[p - 30];
                  else
                    bg = map[p - 40];
                  attr = static_cast<std::uint8_t>(bg * 16 + fg);
                }
                // bold and blink are 0 or 1: so their bits, 0x08 and 0x80, without a branch.
                attr = static_cast<std::uint8_t>(attr | bold << 3 | blink << 7);
              }
              break;
            case 's':  // save position
              xs = x;
              ys = y;
              break;
            case 'u':  // restore position
              x = xs;
              y = ys;
              break;
            default:  // every other final byte: the sequence is dropped
              break;
          }
          // Whatever the parameters, the cursor stays in the renderer's 50 rows and never
          // left of column 0; a column past 79 wraps below.
          if (x < 0) x = 0;
          if (y < 0) y = 0;
          if (y > region_last_row) y = region_last_row;
          row = pg + y * row_bytes;
          if (fin == 'H' || fin == 'u') lines = i16(lines + (y - oldy));
        }
      }
    } else if (c == 0x0A) {
      newline();
    } else {  // CR
      x = 0;
    }

    if (x > 79) [[unlikely]] {
      x = 0;
      newline();
    }
    if (paging && lines >= last_row) [[unlikely]] {
      lines = 0;
      pause();
    }
    if (key_waiting()) [[unlikely]] {
      ch = read_char();
      if (ch == 0) {
        read_char();
      } else if (ch == 'P' || ch == 'p') {
        read_char();
      } else if (ch == 0x1B) {
        done = 1;
      }
    }
  }
}

// ---- Pause bar and options ----

const std::uint8_t pauses[161] = {
    // columns 0-25: blanks in 07
    ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ',
    0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07,
    ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07, ' ',
    0x07,
    // columns 26-30
    ' ', 0x0F, 0xDD, 0x7F, 0xDD, 0x08, 0xFE, 0x01, ' ', 0x01,
    // columns 31-48: the bar's text
    'a', 0x07, 'w', 0x07, 'a', 0x07, 'i', 0x07, 't', 0x07, 'i', 0x07, 'n', 0x07, 'g', 0x07, ' ',
    0x07, 'k', 0x07, 'e', 0x07, 'y', 0x07, 's', 0x07, 't', 0x07, 'r', 0x07, 'o', 0x07, 'k', 0x07,
    'e', 0x07,
    // columns 49-52
    ' ', 0x07, 0xFE, 0x01, 0xDE, 0x08, 0xDE, 0x7F,
    // columns 53-79: blanks in 0F
    ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ',
    0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F,
    ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ', 0x0F, ' ',
    0x0F, ' ', 0x0F, 0};

const std::uint8_t dcolor[4] = {1, 8, 7, 15};

namespace {

std::uint8_t lower(char c) {
  return static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
}

// The toggles' common step: the option's word at column `x` of row 16 in `attr`, with the
// cursor and curattr put back as they were.
void optword(std::int8_t x, std::uint8_t attr, const char* word) {
  const std::uint8_t ta = curattr;
  const auto tx = static_cast<std::int8_t>(cursor_a[0]);
  const auto ty = static_cast<std::int8_t>(cursor_a[1]);
  goxy(x, 16);
  curattr = attr;
  outs(word);
  goxy(tx, ty);
  curattr = ta;
}

}  // namespace

void pause() {
  static const char s[20] = "AWAITING KEYSTROKE";
  const std::uint8_t ta = curattr;
  std::uint8_t* save = savescr(0, botline, 79, botline);
  std::uint8_t* row = vmem() + botline * row_bytes;
  const auto bl = static_cast<std::int8_t>(botline);
  std::memcpy(row, pauses, row_bytes);
  goxy(40, bl);
  // The phase d runs 0..35 and round again however long the wait lasts.
  for (int d = 0; !key_waiting(); d = (d + 1) % 36) {
    if (d <= 17) {
      goxy(static_cast<std::int8_t>(31 + d), bl);
      curattr = 7;
      outch(lower(s[d]));
      goxy(static_cast<std::int8_t>(32 + d), bl);
      curattr = 15;
      if (d <= 16) outch(static_cast<std::uint8_t>(s[d + 1]));
    } else {
      goxy(static_cast<std::int8_t>(67 - d), bl);
      curattr = 7;
      outch(lower(s[36 - d]));
      goxy(static_cast<std::int8_t>(66 - d), bl);
      curattr = 15;
      outch(static_cast<std::uint8_t>(s[35 - d]));
    }
    pc::delay(30);
  }
  read_char();
  std::memcpy(row, save, row_bytes);
  dos::heap_free(save);
  curattr = ta;
}

void toggle_pause() {
  status ^= opt_pause;
  if ((status & opt_pause) != 0)
    optword(20, 15, "PAUSE");
  else
    optword(20, 1, "pause");
}

void toggle_delay() {
  msdelay = static_cast<std::int16_t>(msdelay + 1);
  if (msdelay > 6) msdelay = 0;
  if (msdelay <= 3)
    optword(29, dcolor[msdelay], "delay");
  else
    optword(29, dcolor[msdelay - 3], "DELAY");
}

void toggle_80x50() {
  status ^= opt_80x50;
  if ((status & opt_80x50) != 0)
    optword(38, 15, "80x50");
  else
    optword(38, 7, "80x25");
}

void toggle_monoc() {
  status ^= opt_monoc;
  if ((status & opt_monoc) != 0)
    optword(47, 15, "MONOCHROME");
  else
    optword(47, 1, "monochrome");
}

// ---- Viewing a file ----

void view(const char* fn) {
  std::memcpy(image, vmem(), screen_bytes);
  phaseout();
  if ((status & opt_80x50) != 0) {
    botline = 49;
    set_mode(pc::mode_text80x50);
  } else {
    botline = 24;
  }
  const int f = dos::open_read(fn);
  if (f > 0) {
    paint(f);
    dos::close(f);
  }
  pause();
  if ((status & opt_80x50) != 0) set_mode(pc::mode_text80x25);
}

// ---- The file list and the main loop ----

int countdir() {
  dos::FindData fd;
  if (dos::findfirst("*.ans", fd, 0) != 0) return 0;
  int n = 1;
  while (dos::findnext(fd) == 0) ++n;
  return n;
}

int scandir(filerec** files) {
  const int n = countdir();
  if (n <= 0) return 0;
  // The records, then the names packed behind them, each as long as it is.
  std::size_t names = 0;
  int counted = 0;
  dos::FindData fd;
  for (int rc = dos::findfirst("*.ANS", fd, 0); rc == 0 && counted < n;
       rc = dos::findnext(fd), ++counted)
    names += fd.name.size() + 1;
  const std::size_t size = static_cast<std::size_t>(n) * sizeof(filerec) + names;
  auto* list = static_cast<filerec*>(dos::heap_alloc(size));
  if (list == nullptr) nomemory(size);
  // The directory may have changed since it was counted: the list holds what this search
  // finds, at most n names and as many as the room for names takes.
  char* name = reinterpret_cast<char*>(list + n);
  const char* const names_end = name + names;
  int found = 0;
  for (int rc = dos::findfirst("*.ANS", fd, 0); rc == 0 && found < n; rc = dos::findnext(fd)) {
    const std::size_t len = fd.name.size() + 1;
    if (len > static_cast<std::size_t>(names_end - name)) break;
    std::memcpy(name, fd.name.c_str(), len);
    list[found].fn = name;
    name += len;
    ++found;
  }
  *files = list;
  return found;
}

void prfnam(const filerec* f1, std::int8_t num, std::uint8_t hl) {
  static constexpr std::uint8_t rowattr[6] = {15, 7, 8, 8, 7, 15};
  const int r = num % 6;
  curattr = hl != 0 ? 0x70 : rowattr[r];
  goxy(num < 6 ? 1 : 65, static_cast<std::int8_t>(18 + r));
  char field[15];
  if (num < 6)
    std::snprintf(field, sizeof field, " %12.12s ", f1->fn);
  else
    std::snprintf(field, sizeof field, " %-12.12s ", f1->fn);
  // Cell by cell, never as console output: a host name may hold control bytes that no DOS
  // name could, and each shows as its glyph.
  for (const char* c = field; *c != '\0'; ++c) out1ch(static_cast<std::uint8_t>(*c));
}

void filesdraw(const filerec* files, int top, int cur) {
  while (numf - top < 12 && top > 0) --top;
  for (int i = 0; i < 12 && top + i < numf; ++i)
    prfnam(&files[top + i], static_cast<std::int8_t>(i), top + i == cur ? 1 : 0);
}

void main() {
  msdelay = 0;
  status = 0;
  numf = 0;
  botline = 24;
  curattr = 7;

  filerec* files = nullptr;
  int cfn = 0, tfn = 0, lfn = 0, ltn = 1;
  bool upd = true, repaint = false, done = false;
  std::uint16_t key = 0;
  std::uint8_t ch = 0;

  numf = scandir(&files);
  if (numf == 0) {
    curattr = 15;
    scroll_up(0);
    static const char notfound[] = "ViewerError0001: *.ANS not found!";
    outs(notfound);
    dos::exit_shown(exit_nofiles, notfound);
  }
  flicker(image, 25, 15);
  filesdraw(files, tfn, cfn);

  do {
    if (repaint) {
      repaint = false;
      flicker(image, 25, 10);
    }
    if (tfn != ltn) {
      upd = false;
      filesdraw(files, tfn, cfn);
    }
    if (upd) {
      upd = false;
      if (lfn != cfn) prfnam(&files[lfn], static_cast<std::int8_t>(lfn - tfn), 0);
      prfnam(&files[cfn], static_cast<std::int8_t>(cfn - tfn), 1);
    }
    key = read_key();
    ch = static_cast<std::uint8_t>(key);
    if (ch != 0) {
      if (ch == 13) {
        view(files[cfn].fn);
        repaint = true;
      } else if (ch == 27) {
        done = true;
      }
      continue;
    }
    const int n = numf;
    const int s = cfn;
    const int t = tfn;
    const int p = s - t;
    const int last_top = n > 12 ? n - 12 : 0;
    switch (key) {
      case 0x3B00:  // F1
        toggle_pause();
        continue;
      case 0x3C00:  // F2
        toggle_delay();
        continue;
      case 0x3D00:  // F3
        toggle_80x50();
        continue;
      case 0x4400:  // F10
        toggle_monoc();
        continue;
      case 0x4700:  // Home
        cfn = 0;
        tfn = 0;
        break;
      case 0x4F00:  // End
        cfn = n - 1;
        tfn = last_top;
        break;
      case 0x4800:  // Up
        if (s == 0) {
          cfn = n - 1;
          if (n > 12) tfn = n - 12;
        } else {
          cfn = s - 1;
          if (cfn < t) tfn = t - 1;
        }
        break;
      case 0x5000:  // Down
        if (s == n - 1) {
          cfn = 0;
          if (n > 12) tfn = 0;
        } else {
          cfn = s + 1;
          if (cfn >= t + 12) tfn = t + 1;
        }
        break;
      case 0x4B00:  // Left
        if (p >= 6) {
          cfn = s - 6;
        } else if (p == 0 && t == 0) {
          cfn = n - 1;
          tfn = last_top;
        } else if (p == 0) {
          cfn = s - 1;
          tfn = t - 1;
        } else if (s + 5 < n) {
          cfn = s + 5;
        }
        break;
      case 0x4D00:  // Right
        if (p <= 5) {
          if (s + 6 < n) cfn = s + 6;
        } else if (p == 11 && s == n - 1) {
          cfn = 0;
          tfn = 0;
        } else if (p == 11) {
          cfn = s + 1;
          tfn = t + 1;
        } else {
          cfn = s - 5;
        }
        break;
      default:  // every other extended key is ignored
        continue;
    }
    lfn = s;
    ltn = t;
    upd = true;
  } while (!done);
  closedown();
}

}  // namespace viewer
