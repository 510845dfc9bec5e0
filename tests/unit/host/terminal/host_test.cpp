// The whole terminal host on a pseudo-terminal whose other end is libvterm.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "dos/program.h"
#include "host/terminal/terminal.h"
#include "host/text_colors.h"
#include "pc/cp437.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "vterm_oracle.h"

namespace {

using namespace std::chrono_literals;

// A pseudo-terminal with libvterm reading what the host writes and answering its queries;
// with `bytes_per_second`, read no faster than that, as over a slow link.
class PtyTerminal {
 public:
  PtyTerminal(int rows, int columns, std::size_t bytes_per_second = 0)
      : vt_(rows, columns), rate_(bytes_per_second) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
      throw std::runtime_error("openpty");
    pump_ = std::thread([this] { pump(); });
  }
  ~PtyTerminal() {
    stop_ = true;
    pump_.join();
    ::close(master_);
    ::close(slave_);
  }

  int slave() const { return slave_; }
  void type(const std::string& bytes) {
    [[maybe_unused]] const ssize_t w = ::write(master_, bytes.data(), bytes.size());
  }
  // Waits until libvterm has taken all that the host wrote so far: a marker written after it
  // comes out of the terminal behind it, and the pump says when it has seen it go by.
  void settle() {
    std::unique_lock lock(mutex_);
    const int mark = ++marks_written_;
    const std::string marker = "\x1b]7777;settle " + std::to_string(mark) + "\x1b\\";
    [[maybe_unused]] const ssize_t w = ::write(slave_, marker.data(), marker.size());
    settled_.wait_for(lock, 10s, [&] { return marks_seen_ >= mark; });
  }
  template <class F>
  auto with(F f) {
    std::lock_guard lock(mutex_);
    return f(vt_);
  }
  void resize(int rows, int columns) {
    std::lock_guard lock(mutex_);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &ws);
    vt_.resize(rows, columns);
  }
  // What the terminal says its size is, libvterm's left as it is.
  void set_size_only(int rows, int columns, int x_pixels, int y_pixels) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_xpixel = static_cast<unsigned short>(x_pixels);
    ws.ws_ypixel = static_cast<unsigned short>(y_pixels);
    ::ioctl(master_, TIOCSWINSZ, &ws);
  }
  std::size_t bytes_read() {
    std::lock_guard lock(mutex_);
    return bytes_read_;
  }

 private:
  void pump() {
    auto last = std::chrono::steady_clock::now();
    double budget = 0;  // bytes the link may carry now
    while (!stop_) {
      std::size_t most = 65536;
      if (rate_ > 0) {
        std::this_thread::sleep_for(2ms);
        const auto now = std::chrono::steady_clock::now();
        budget = std::min(
            budget + static_cast<double>(rate_) * std::chrono::duration<double>(now - last).count(),
            static_cast<double>(rate_) / 50);
        last = now;
        most = static_cast<std::size_t>(budget);
        if (most == 0) continue;
      }
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 5) <= 0) continue;
      char buf[65536];
      const ssize_t got = ::read(master_, buf, most);
      if (got > 0) budget -= static_cast<double>(got);
      if (got <= 0) continue;
      std::lock_guard lock(mutex_);
      bytes_read_ += static_cast<std::size_t>(got);
      const std::string_view bytes(buf, static_cast<std::size_t>(got));
      vt_.feed(bytes);
      count_marks(bytes);
      if (!vt_.replies.empty()) {
        [[maybe_unused]] const ssize_t w = ::write(master_, vt_.replies.data(), vt_.replies.size());
        vt_.replies.clear();
      }
    }
  }

  // Counts the settle markers in what the terminal read (an OSC string of a number no
  // terminal uses, which libvterm ignores); a marker may come split across reads. Called with the
  // mutex held.
  void count_marks(std::string_view bytes) {
    static constexpr std::string_view start = "\x1b]7777;settle ";
    tail_.append(bytes);
    for (std::size_t at; (at = tail_.find(start)) != std::string::npos;) {
      const std::size_t end = tail_.find("\x1b\\", at);
      if (end == std::string::npos) {
        tail_.erase(0, at);
        return;
      }
      marks_seen_ = std::stoi(tail_.substr(at + start.size(), end - at - start.size()));
      tail_.erase(0, end + 2);
      settled_.notify_all();
    }
    if (tail_.size() > start.size()) tail_.erase(0, tail_.size() - start.size());
  }

  int master_ = -1;
  int slave_ = -1;
  std::mutex mutex_;
  std::condition_variable settled_;
  int marks_written_ = 0;
  int marks_seen_ = 0;
  std::string tail_;
  std::size_t bytes_read_ = 0;
  Vterm vt_;
  std::size_t rate_;
  std::atomic<bool> stop_{false};
  std::thread pump_;
};

host::TerminalConfig config_for(int fd, bool keep_last_screen = false,
                                const char* term = "xterm-256color") {
  host::TerminalConfig config;
  config.input_fd = fd;
  config.output_fd = fd;
  config.env = [term](const char* name) -> const char* {
    const std::string_view n(name);
    return n == "TERM" ? term : n == "COLORTERM" ? "truecolor" : nullptr;
  };
  config.keep_last_screen = keep_last_screen;
  config.probe_timeout = 1s;
  return config;
}

void put(int row, int column, std::uint8_t ch, std::uint8_t attr) {
  std::uint8_t* cell = pc::machine().video.page(0) + 2 * (row * 80 + column);
  cell[0] = ch;
  cell[1] = attr;
}

// Lets the host run for `d` as a waiting program would.
void pass(host::TerminalHost& host, std::chrono::nanoseconds d) {
  host.wait_until(host.now() + d);
}

bool has_rgb(const VTermColor& c, std::uint32_t rgb) {
  return VTERM_COLOR_IS_RGB(&c) && c.rgb.red == (rgb >> 16) && c.rgb.green == (rgb >> 8 & 0xFF) &&
         c.rgb.blue == (rgb & 0xFF);
}

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc);
}

TEST(TerminalHost, TakesTheTerminalAndGivesItBack) {
  PtyTerminal term(25, 80);
  termios before{};
  ::tcgetattr(term.slave(), &before);
  {
    host::TerminalHost host(config_for(term.slave()));
    ASSERT_TRUE(host.ok());
    pc::machine().boot(host);
    termios during{};
    ::tcgetattr(term.slave(), &during);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(during.c_lflag & ISIG, 0u) << "Ctrl-C still ends the program";
    pass(host, 30ms);
    term.settle();
    EXPECT_TRUE(term.with([](Vterm& vt) { return vt.altscreen; }));
    host.finish(0);
  }
  term.settle();
  termios after{};
  ::tcgetattr(term.slave(), &after);
  EXPECT_TRUE(same_settings(before, after));
  EXPECT_FALSE(term.with([](Vterm& vt) { return vt.altscreen; }));
  EXPECT_TRUE(term.with([](Vterm& vt) { return vt.cursor_visible; }));
}

TEST(TerminalHost, LearnsWhatTheTerminalHasFromItsEnvironmentAndAnswers) {
  PtyTerminal term(25, 80);
  host::TerminalHost host(config_for(term.slave()));
  // libvterm knows no mode 2026 and lists no sixel in its device attributes.
  EXPECT_EQ(host.caps().colors, host::ColorMode::direct);
  EXPECT_FALSE(host.caps().synchronized_update);
  EXPECT_EQ(host.caps().pixels, host::PixelMode::none);
}

TEST(TerminalHost, StartsTheDosCursorWhereTheTerminalsWas) {
  PtyTerminal term(40, 100);
  term.with([](Vterm& vt) {
    vt.feed("\x1B[8;13H");
    return 0;
  });
  host::TerminalHost host(config_for(term.slave()));
  pc::machine().boot(host);
  EXPECT_EQ(pc::machine().video.cursor(0), (pc::CursorPos{12, 7}));
  host.finish(0);
}

TEST(TerminalHost, ShowsTheVisiblePageAndTheCursor) {
  PtyTerminal term(30, 90);
  host::TerminalHost host(config_for(term.slave()));
  pc::machine().boot(host);
  put(0, 0, 'Z', 0x1E);
  put(24, 79, 0xDB, 0x4A);
  pc::machine().video.set_cursor(0, {10, 5});
  pass(host, 30ms);
  term.settle();
  term.with([](Vterm& vt) {
    EXPECT_EQ(vt.glyph(0, 0), U'Z');
    EXPECT_TRUE(has_rgb(vt.cell(0, 0).fg, 0xFFFF55));
    EXPECT_TRUE(has_rgb(vt.cell(0, 0).bg, 0x0000AA));
    EXPECT_EQ(vt.glyph(24, 79), U'\u2588');
    EXPECT_TRUE(has_rgb(vt.cell(24, 79).fg, 0x55FF55));
    EXPECT_EQ(vt.cursor().row, 5);
    EXPECT_EQ(vt.cursor().col, 10);
    EXPECT_TRUE(vt.cursor_visible);
    return 0;
  });
  // The cursor hidden the BIOS way, then another page shown.
  pc::machine().video.set_cursor_shape({0x20, 0x07});
  pc::Regs r;
  r.ah = 0x05;
  r.al = 1;
  pc::int86(0x10, r);
  std::uint8_t* page1 = pc::machine().video.page(1);
  page1[0] = 'P';
  page1[1] = 0x07;
  pass(host, 30ms);
  term.settle();
  term.with([](Vterm& vt) {
    EXPECT_EQ(vt.glyph(0, 0), U'P');
    EXPECT_FALSE(vt.cursor_visible);
    return 0;
  });
  host.finish(0);
}

TEST(TerminalHost, ShowsTheGraphicsScreenAndTheTextAgainAfterIt) {
  PtyTerminal term(30, 100);
  host::TerminalHost host(config_for(term.slave()));
  pc::machine().boot(host);
  pc::Video& v = pc::machine().video;
  v.set_mode(pc::mode_graphics640x480);
  std::fill(v.framebuffer().begin(), v.framebuffer().end(), std::uint8_t{14});
  v.framebuffer_changed();
  pass(host, 150ms);
  term.settle();
  term.with([](Vterm& vt) {
    const VTermScreenCell c = vt.cell(15, 50);
    EXPECT_TRUE(has_rgb(c.fg, 0xFFFF55) || has_rgb(c.bg, 0xFFFF55));
    return 0;
  });
  v.set_mode(pc::mode_text80x25);
  put(0, 0, 'T', 0x07);
  pass(host, 30ms);
  term.settle();
  term.with([](Vterm& vt) {
    EXPECT_EQ(vt.glyph(0, 0), U'T');
    EXPECT_TRUE(vt.glyph(15, 50) == U' ' && has_rgb(vt.cell(15, 50).bg, 0x000000))
        << "the picture is gone";
    return 0;
  });
  host.finish(0);
}

TEST(TerminalHost, BlinksWhatHasTheBlinkBit) {
  PtyTerminal term(25, 80);
  host::TerminalHost host(config_for(term.slave()));
  pc::machine().boot(host);
  put(3, 3, 'B', 0x8F);
  bool seen_on = false, seen_off = false;
  for (int i = 0; i < 30 && !(seen_on && seen_off); ++i) {
    pass(host, 40ms);
    const char32_t g = term.with([](Vterm& vt) { return vt.glyph(3, 3); });
    seen_on |= g == U'B';
    seen_off |= g == U' ';
  }
  EXPECT_TRUE(seen_on);
  EXPECT_TRUE(seen_off);
  host.finish(0);
}

TEST(TerminalHost, TurnsKeysIntoKeyWords) {
  PtyTerminal term(25, 80);
  host::TerminalHost host(config_for(term.slave()));
  pc::machine().boot(host);
  term.type("\x1B[Ax\x1BOP");
  std::vector<std::uint16_t> got;
  const auto until = host.now() + 2s;
  while (got.size() < 3 && host.now() < until)
    if (pc::machine().keyboard.key_waiting()) got.push_back(pc::machine().keyboard.read("test"));
  EXPECT_EQ(got, (std::vector<std::uint16_t>{pc::key::up, 0x2D78, pc::key::f1}));
  term.type("\x1B");
  EXPECT_EQ(pc::machine().keyboard.read("test"), pc::key::esc);
  host.finish(0);
}

TEST(TerminalHost, RepliesThatComeAfterTheProbeAreNoKeys) {
  // The probe gives up at once, so that every answer comes late: the cursor report (which
  // reads as F3), device attributes and the mode report; then a kitty graphics reply.
  PtyTerminal term(25, 80);
  host::TerminalConfig config = config_for(term.slave());
  config.probe_timeout = 0ms;
  host::TerminalHost host(config);
  pc::machine().boot(host);
  pass(host, 200ms);
  term.type("\x1B_Gi=31;OK\x1B");
  pass(host, 5ms);
  term.type("\\x");
  pass(host, 100ms);
  std::vector<std::uint16_t> got;
  while (pc::machine().keyboard.key_waiting()) got.push_back(pc::machine().keyboard.read("test"));
  EXPECT_EQ(got, std::vector<std::uint16_t>{0x2D78});
  host.finish(0);
}

TEST(TerminalHost, AFloodOfInputFillsTheBiosBufferAndEscStillActs) {
  // 16 MB pasted (and a never-ending DCS string after it) while the program is busy, then Esc:
  // the keyboard holds what the BIOS's buffer holds, the string's bytes are none of it, and
  // the Esc is there once the terminal has sent it.
  PtyTerminal term(25, 80);
  host::TerminalHost host(config_for(term.slave()));
  pc::machine().boot(host);
  std::atomic<bool> sent{false};
  std::thread typist([&] {
    const std::string paste(1 << 20, 'a');
    for (int i = 0; i < 16; ++i) term.type(paste);
    term.type("\x1BP1$r" + std::string(1 << 20, 'q'));
    std::this_thread::sleep_for(100ms);
    term.type("\x1B");
    sent = true;
  });
  const auto started = host.now();
  while (!sent && host.now() - started < 60s) pass(host, 10ms);
  typist.join();
  pass(host, 100ms);
  std::printf("16 MB and a 1 MB string read in %.2f s\n",
              std::chrono::duration<double>(host.now() - started).count());
  pc::Keyboard& kb = pc::machine().keyboard;
  EXPECT_EQ(kb.queued(), pc::Keyboard::typeahead);
  std::vector<std::uint16_t> got;
  while (kb.queued() > 0) got.push_back(kb.read("test"));
  std::vector<std::uint16_t> want(pc::Keyboard::typeahead - 1, pc::key::from_ascii('a'));
  want.push_back(pc::key::esc);
  EXPECT_EQ(got, want);
  host.finish(0);
}

TEST(TerminalHost, InAShorterTerminalShowsTheRowsThatMatterAndAllOnceItIsLargeEnough) {
  PtyTerminal term(24, 80);
  host::TerminalHost host(config_for(term.slave()));
  pc::machine().boot(host);
  pc::machine().video.set_cursor_shape({0x20, 0x07});  // no cursor: the rows written count
  put(0, 0, 'Q', 0x07);
  put(24, 0, 'B', 0x70);  // the bottom bar
  pass(host, 30ms);
  term.settle();
  term.with([](Vterm& vt) {
    EXPECT_EQ(vt.glyph(0, 0), U'Q');
    EXPECT_EQ(vt.glyph(23, 0), U'B') << "the bottom row stays on the last";
    EXPECT_EQ(vt.glyph(22, 79), U'\u25BC') << "a row below is out of view";
    EXPECT_EQ(vt.glyph(0, 79), U' ');
    return 0;
  });
  // A row written out of view comes into it, the bottom row still in sight.
  put(23, 0, 'L', 0x07);
  pass(host, 30ms);
  term.settle();
  term.with([](Vterm& vt) {
    EXPECT_EQ(vt.glyph(22, 0), U'L');
    EXPECT_EQ(vt.glyph(23, 0), U'B');
    EXPECT_EQ(vt.glyph(0, 79), U'\u25B2') << "a row above is out of view";
    EXPECT_EQ(vt.glyph(22, 79), U' ');
    return 0;
  });
  // The cursor's row is kept in view, and the cursor shown on it.
  pc::machine().video.set_cursor_shape({0x06, 0x07});
  pc::machine().video.set_cursor(0, {5, 0});
  pass(host, 30ms);
  term.settle();
  term.with([](Vterm& vt) {
    EXPECT_EQ(vt.glyph(0, 0), U'Q');
    EXPECT_EQ(vt.cursor().row, 0);
    EXPECT_EQ(vt.cursor().col, 5);
    EXPECT_TRUE(vt.cursor_visible);
    return 0;
  });
  term.resize(25, 80);
  std::raise(SIGWINCH);
  pass(host, 30ms);
  term.settle();
  term.with([](Vterm& vt) {
    EXPECT_EQ(vt.glyph(0, 0), U'Q');
    EXPECT_EQ(vt.glyph(23, 0), U'L');
    EXPECT_EQ(vt.glyph(24, 0), U'B');
    EXPECT_EQ(vt.glyph(0, 79), U' ');
    return 0;
  });
  host.finish(0);
}

TEST(TerminalHost, ShowsTheFiftyRowScreenInTwentyFourRowsByItsCursor) {
  PtyTerminal term(24, 80);
  host::TerminalHost host(config_for(term.slave()));
  pc::machine().boot(host);
  pc::Video& v = pc::machine().video;
  v.set_mode(pc::mode_text80x50);
  put(40, 3, 'F', 0x1F);
  put(49, 0, 'S', 0x70);
  v.set_cursor(0, {4, 40});
  pass(host, 30ms);
  term.settle();
  term.with([](Vterm& vt) {
    EXPECT_EQ(vt.cursor().row, 22) << "the cursor's row is the last that scrolls";
    EXPECT_EQ(vt.cursor().col, 4);
    EXPECT_EQ(vt.glyph(22, 3), U'F');
    EXPECT_EQ(vt.glyph(23, 0), U'S');
    EXPECT_EQ(vt.glyph(0, 79), U'\u25B2');
    EXPECT_EQ(vt.glyph(22, 79), U'\u25BC');
    return 0;
  });
  host.finish(0);
}

TEST(TerminalHost, InANarrowTerminalShowsTheColumnsByTheCursor) {
  PtyTerminal term(25, 60);
  host::TerminalHost host(config_for(term.slave()));
  pc::machine().boot(host);
  put(2, 70, 'C', 0x0E);
  put(2, 0, 'L', 0x0E);
  pc::machine().video.set_cursor(0, {70, 2});
  pass(host, 30ms);
  term.settle();
  term.with([](Vterm& vt) {
    EXPECT_EQ(vt.glyph(2, 59), U'C') << "columns 11..70 in view";
    EXPECT_EQ(vt.cursor().col, 59);
    EXPECT_EQ(vt.glyph(2, 0), U' ');
    EXPECT_EQ(vt.glyph(3, 0), U' ') << "nothing wrapped";
    return 0;
  });
  pc::machine().video.set_cursor(0, {0, 2});
  pass(host, 30ms);
  term.settle();
  term.with([](Vterm& vt) {
    EXPECT_EQ(vt.glyph(2, 0), U'L');
    EXPECT_EQ(vt.cursor().col, 0);
    return 0;
  });
  host.finish(0);
}

TEST(TerminalHost, PaintsTheWindowOutsideTheScreenBlackAndTheShellGetsItsOwnBack) {
  PtyTerminal term(30, 100);
  {
    host::TerminalHost host(config_for(term.slave()));
    pc::machine().boot(host);
    put(0, 0, 'Z', 0x1E);
    pass(host, 30ms);
    term.settle();
    term.with([](Vterm& vt) {
      for (const auto& [row, column] : {std::pair{0, 80}, {24, 99}, {25, 0}, {29, 99}}) {
        const VTermScreenCell c = vt.cell(row, column);
        EXPECT_TRUE(has_rgb(c.bg, 0x000000) && !VTERM_COLOR_IS_DEFAULT_BG(&c.bg))
            << row << "," << column;
      }
      return 0;
    });
    host.finish(0);
  }
  term.settle();
  term.with([](Vterm& vt) {
    const VTermScreenCell c = vt.cell(29, 99);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&c.bg)) << "the normal screen as it was";
    return 0;
  });
}

TEST(TerminalHost, BoundsTheSizesATerminalReports) {
  // A pseudo-terminal that says it is 65535 × 65535 cells of 65535 pixels: the host shows
  // the screen as in a large window and does not try to paint what no screen holds.
  PtyTerminal term(25, 80);
  host::TerminalHost host(config_for(term.slave()));
  pc::machine().boot(host);
  put(0, 0, 'W', 0x07);
  term.set_size_only(65535, 65535, 65535, 65535);
  term.with([](Vterm& vt) {  // as large as the host takes a terminal to be
    vt.resize(host::most_terminal_rows, host::most_terminal_columns);
    return 0;
  });
  std::raise(SIGWINCH);
  pass(host, 30ms);
  pc::Video& v = pc::machine().video;
  v.set_mode(pc::mode_graphics640x480);
  std::fill(v.framebuffer().begin(), v.framebuffer().end(), std::uint8_t{14});
  v.framebuffer_changed();
  pass(host, 150ms);
  v.set_mode(pc::mode_text80x25);
  put(0, 0, 'W', 0x07);
  for (int i = 0; i < 50 && term.with([](Vterm& vt) { return vt.glyph(0, 0); }) != U'W'; ++i) {
    pass(host, 30ms);
    term.settle();
  }
  EXPECT_EQ(term.with([](Vterm& vt) { return vt.glyph(0, 0); }), U'W');
  EXPECT_LT(term.bytes_read(), std::size_t{64} << 20);
  host.finish(0);
}

TEST(TerminalHost, PrintsTheLastScreenOntoTheNormalScreenWhenAsked) {
  for (const bool keep : {true, false}) {
    PtyTerminal term(25, 80);
    host::TerminalHost host(config_for(term.slave(), keep));
    pc::machine().boot(host);
    for (int c = 0; c < 80; ++c) put(2, c, static_cast<std::uint8_t>('A' + c % 26), 0x1B);
    pass(host, 30ms);
    host.finish(0);
    term.settle();
    term.with([keep](Vterm& vt) {
      EXPECT_FALSE(vt.altscreen);
      const std::string row2 = vt.text(2, 80);
      if (keep) {
        EXPECT_TRUE(row2.starts_with("ABCDEFGHIJ")) << row2;
        EXPECT_TRUE(has_rgb(vt.cell(2, 0).bg, 0x0000AA));
      } else {
        EXPECT_EQ(row2, "");
      }
      return 0;
    });
  }
}

TEST(TerminalHost, LinuxConsoleGetsAClearScreenForTheAlternateItLacks) {
  PtyTerminal term(25, 80);
  host::TerminalHost host(config_for(term.slave(), false, "linux"));
  pc::machine().boot(host);
  EXPECT_EQ(host.caps().colors, host::ColorMode::ansi16_bold);
  put(0, 0, 'L', 0x0C);
  pass(host, 30ms);
  term.settle();
  term.with([](Vterm& vt) {
    EXPECT_EQ(vt.glyph(0, 0), U'L');
    EXPECT_TRUE(vt.cell(0, 0).attrs.bold) << "bright as bold";
    return 0;
  });
  host.finish(0);
  term.settle();
  EXPECT_EQ(term.with([](Vterm& vt) { return vt.text(0, 80); }), "");
}

// A program that tests for keys until something ends it; `running` says it has started.
std::atomic<bool> running{false};
void poll_forever() {
  running = true;
  running.notify_all();
  for (;;) pc::machine().keyboard.key_waiting();
}

TEST(TerminalHost, EndsTheProgramOnASignalAndGivesTheTerminalBack) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    PtyTerminal term(25, 80);
    termios before{};
    ::tcgetattr(term.slave(), &before);
    int status = -1;
    {
      host::TerminalHost host(config_for(term.slave(), true));
      running = false;
      std::thread signaller([sig] {
        running.wait(false);
        std::raise(sig);
      });
      status = dos::run(poll_forever, host, "test");
      signaller.join();
    }
    EXPECT_EQ(status, 128 + sig);
    term.settle();
    termios after{};
    ::tcgetattr(term.slave(), &after);
    EXPECT_TRUE(same_settings(before, after)) << "signal " << sig;
    EXPECT_FALSE(term.with([](Vterm& vt) { return vt.altscreen; })) << "signal " << sig;
  }
}

TEST(TerminalHost, GivesTheTerminalBackOnASignalWhenTheTerminalDoesNotRead) {
  // A stalled link: the terminal reads nothing and its buffer is full. SIGTERM (and a second
  // one while the first is being handled) ends the program at once with the modes restored.
  for (const int signals : {1, 2}) {
    int master = -1;
    int slave = -1;
    winsize ws{25, 80, 0, 0};
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    termios before{};
    ::tcgetattr(slave, &before);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      host::TerminalConfig config = config_for(slave);
      config.probe_timeout = 50ms;
      host::TerminalHost host(config);
      // Fill the terminal's buffer through a file of its own, leaving the host's blocking.
      const int fill = ::open(::ptsname(master), O_WRONLY | O_NONBLOCK | O_NOCTTY);
      const std::string block(4096, 'x');
      for (std::size_t size = block.size(); size > 0; size /= 2)
        while (::write(fill, block.data(), size) > 0) {
        }
      const auto running_program = [&] {
        [[maybe_unused]] const ssize_t w = ::write(ready[1], "r", 1);
        poll_forever();
      };
      ::_exit(dos::run(running_program, host, "test"));
    }
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);  // the program runs
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < signals; ++i) {
      ::kill(child, SIGTERM);
      std::this_thread::sleep_for(100ms);
    }
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - start < 5s)
      std::this_thread::sleep_for(10ms);
    const auto took = std::chrono::steady_clock::now() - start;
    if (done == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    ASSERT_EQ(done, child) << signals << " signals: still running after 5 s";
    EXPECT_LT(took, 2s) << signals << " signals";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    termios after{};
    ::tcgetattr(slave, &after);
    EXPECT_TRUE(same_settings(before, after)) << signals << " signals";
    for (const int fd : {ready[0], ready[1], slave, master}) ::close(fd);
  }
}

// Whether the terminal shows the 80 x 25 cells of page 0 exactly: glyphs and colours.
bool shows_page(Vterm& vt) {
  const std::uint8_t* cells = pc::machine().video.page(0);
  for (int i = 0; i < 80 * 25; ++i) {
    const std::uint8_t ch = cells[2 * i];
    const std::uint8_t attr = cells[2 * i + 1];
    const VTermScreenCell c = vt.cell(i / 80, i % 80);
    const char32_t want = ch == ' ' ? U' ' : pc::cp437_to_unicode(ch);
    const char32_t got = c.chars[0] == 0 ? U' ' : c.chars[0];
    if (got != want || !has_rgb(c.fg, pc::vga_palette[attr & 0x0F]) ||
        !has_rgb(c.bg, pc::vga_palette[attr >> 4 & 0x07]))
      return false;
  }
  return true;
}

TEST(TerminalHost, OnASlowLinkSkipsToTheNewestScreenInsteadOfQueueing) {
  // 20 KB/s. A program changes a band of cells every millisecond for 2.4 s, in new colours
  // (as the viewer's wipe does: about 650 KB if every frame were sent), then shows its title
  // and waits for Esc.
  using clock = std::chrono::steady_clock;
  PtyTerminal term(25, 80, 20000);
  host::TerminalHost host(config_for(term.slave(), true));
  pc::machine().boot(host);
  const auto start = clock::now();
  for (int step = 0; step < 2400; ++step) {  // 2.4 s of 1 ms steps
    for (int k = 0; k < 80; ++k) {
      const int at = (step * 80 + k) % (80 * 25);
      put(at / 80, at % 80, static_cast<std::uint8_t>('A' + (step + k) % 26),
          static_cast<std::uint8_t>(((step + k / 8) % 15 + 1) | ((step + k / 8) % 7) << 4));
    }
    pass(host, 1ms);
  }
  // Bounds wide enough for a busy machine: queueing every frame took 45 s.
  EXPECT_LT(clock::now() - start, 8s) << "the program's time was kept";
  for (int i = 0; i < 80 * 25; ++i) put(i / 80, i % 80, ' ', 0x07);
  for (int c = 0; c < 80; ++c) put(12, c, static_cast<std::uint8_t>('a' + c % 26), 0x1E);
  // The title shows whole soon after (the viewer's own test over such a link holds it to 5 s).
  bool shown = false;
  while (!shown && clock::now() - start < 10s) {
    pass(host, 10ms);
    shown = term.with([](Vterm& vt) { return shows_page(vt); });
  }
  EXPECT_TRUE(shown) << "the title after " << (clock::now() - start) / 1ms << " ms";
  // Esc reaches the program at once.
  term.type("\x1B");
  const auto typed = clock::now();
  while (!pc::machine().keyboard.key_waiting() && clock::now() - typed < 5s) pass(host, 1ms);
  EXPECT_LT(clock::now() - typed, 2s);
  EXPECT_EQ(pc::machine().keyboard.read("test"), pc::key::esc);
  // Its closing screen, every cell different, is the last frame: it ends within 2 s, and the
  // screen printed onto the normal screen is that frame.
  for (int i = 0; i < 80 * 25; ++i)
    put(i / 80, i % 80, static_cast<std::uint8_t>('0' + i % 10), i / 80 % 2 ? 0x1F : 0x4E);
  const auto ending = clock::now();
  host.finish(0);
  EXPECT_LT(clock::now() - ending, 2s);
  term.settle();
  term.with([](Vterm& vt) {
    EXPECT_FALSE(vt.altscreen);
    // The printed rows: the 25 rows, the first scrolled off by the line end after the last.
    for (int row = 1; row < 25; ++row) {
      std::string want;
      for (int c = 0; c < 80; ++c) want += static_cast<char>('0' + (row * 80 + c) % 10);
      EXPECT_EQ(vt.text(row - 1, 80), want) << "row " << row;
    }
    return 0;
  });
}

TEST(TerminalHost, ReadsRedirectedInputAsTheKeyboard) {
  PtyTerminal term(25, 80);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  host::TerminalConfig config = config_for(term.slave());
  config.redirected_fd = fds[0];
  host::TerminalHost host(config);
  pc::machine().boot(host);
  [[maybe_unused]] const ssize_t w = ::write(fds[1], "ok\n", 3);
  ::close(fds[1]);
  pc::Keyboard& kb = pc::machine().keyboard;
  EXPECT_EQ(kb.read("test"), 0x186F);
  EXPECT_EQ(kb.read("test"), 0x256B);
  EXPECT_EQ(kb.read("test"), pc::key::enter);
  const auto until = host.now() + 2s;
  while (!kb.input_ended() && host.now() < until) {
  }
  EXPECT_TRUE(kb.input_ended());
  EXPECT_EQ(kb.read("test"), pc::key::esc) << "the keyboard's answer once the input has ended";
  host.finish(0);
  ::close(fds[0]);
}

}  // namespace
