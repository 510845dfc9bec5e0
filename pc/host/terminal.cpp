/*
 * Runs the emulated PC's display and keyboard on a Unix terminal. The constructor takes the
 * terminal over, learns its abilities from the environment and from its answers to queries, and
 * builds the presenter and the graphics encoder on them. After that service() is the one round of
 * work: ending signals, repaint, input, then a frame. poll_input(), wait_until() and
 * wait_for_key() differ in when they call it and whether they sleep between calls. finish() or the
 * destructor hands the terminal back.
 */
#include "terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "../keys.h"
#include "../machine.h"
#include "terminal_probe.h"

namespace pc {

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::nanoseconds frame_interval = std::chrono::nanoseconds(1s) / 60;
// A VGA blinks at 16 frames of its 70 Hz on and 16 off.
constexpr std::chrono::nanoseconds blink_half_period = std::chrono::nanoseconds(16s) / 70;
// Every graphics frame is encoded whole (13 ms of one core for 80 columns of symbols, 20 ms
// as sixels), so the rates are kept to what shows the pulse moving without keeping a core busy.
constexpr std::chrono::nanoseconds pixel_frame_interval = 100ms;
constexpr std::chrono::nanoseconds symbol_frame_interval = std::chrono::nanoseconds(1s) / 15;
// The terminal is looked at about this often while the program tests for keys.
constexpr std::chrono::nanoseconds look_interval = 1ms;
constexpr std::uint32_t max_stride = 1u << 16;

// A time already past becomes zero, because ppoll refuses a negative timeout. 1.5 s gives 1 s and
// 500000000 ns.
timespec to_timespec(std::chrono::nanoseconds d) {
  if (d < 0ns) d = 0ns;
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  return {static_cast<time_t>(s.count()), static_cast<long>((d - s).count())};
}

// The mask takes the background colour alone, so foreground and blink do not matter: a space with
// attribute 07h is blank, one with 17h is not.
bool blank_cell(const std::uint8_t* cell) {
  const std::uint8_t ch = cell[0];
  return (ch == 0x00 || ch == 0x20 || ch == 0xFF) && (cell[1] & 0x70) == 0;
}

}  // namespace

TerminalHost::TerminalHost(TerminalConfig config)
    : config_(std::move(config)), session_(config_.input_fd, config_.output_fd) {
  caps_ = caps_from_env(config_.env);
  if (config_.redirected_fd) redirected_.emplace(*config_.redirected_fd);
  // Without a session the decoder, presenter and encoder stay null, and present() and finish()
  // return early.
  if (!session_.ok()) return;
  // The decoder must exist before probe(), which feeds it the keys typed meanwhile. measure()
  // follows so that the presenter is built with the real width.
  keys_ = std::make_unique<KeyDecoder>(config_.env("TERM"));
  probe();
  measure();
  presenter_ = std::make_unique<Presenter>(caps_, columns_);
  graphics_ = std::make_unique<GraphicsEncoder>(caps_);
}

// The bytes depend on caps_, so probe() builds them once before the queries and again after the
// answers.
std::string TerminalHost::give_back_bytes() const {
  std::string out;
  // Ending the synchronized update comes first, in case the program stopped in the middle of a
  // frame and the terminal is still holding its output back.
  if (caps_.synchronized_update) out += "\x1B[?2026l";
  out += "\x1B[0m";
  if (caps_.pixels == PixelMode::kitty) out += "\x1B_Ga=d,d=A\x1B\\";  // the images go, data too
  if (caps_.cursor_shape) out += "\x1B[0 q";
  if (caps_.vga_palette) out += palette_reset;
  out += "\x1B[?25h";
  // The Linux console has no alternate screen to leave: the shell gets a clear one instead.
  out += caps_.linux_console ? "\x1B[H\x1B[2J" : "\x1B[?1049l";
  return out;
}

TerminalHost::~TerminalHost() {
  // Covers every way out that did not pass through finish().
  if (!given_back_) session_.give_back();
}

void TerminalHost::probe() {
  // Alternate screen (the Linux console has none), autowrap (the presenter counts on it at the
  // right edge), no cursor until the first frame places it.
  const std::string_view take =
      caps_.linux_console ? std::string_view("\x1B[?7h\x1B[?25l") : "\x1B[?1049h\x1B[?7h\x1B[?25l";
  const bool answers = config_.input_fd >= 0 && ::isatty(config_.input_fd);
  // The cursor is asked for on the normal screen, the rest on the alternate one.
  if (answers) write_out(std::string(cursor_query));
  session_.enter(take, give_back_bytes());
  if (!answers) return;
  write_out(probe_queries(caps_.linux_console));
  ProbeReader reader;
  // One deadline covers the whole exchange, so answers that trickle in cannot prolong it. After an
  // interrupted wait the time left is worked out anew.
  const auto deadline = now() + config_.probe_timeout;
  while (!reader.done()) {
    const auto left = deadline - now();
    if (left <= 0ns) break;
    pollfd p{config_.input_fd, POLLIN, 0};
    const timespec ts = to_timespec(left);
    const int ready = ::ppoll(&p, 1, &ts, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[512];
    const ssize_t got = ::read(config_.input_fd, buf, sizeof buf);
    if (got <= 0) break;
    reader.feed(std::string_view(buf, static_cast<std::size_t>(got)));
  }
  const ProbeAnswers& a = reader.answers();
  start_cursor_ = a.cursor;
  apply_answers(a, caps_);
  if (a.text_width_px > 0 && a.text_height_px > 0) {
    winsize ws{};
    if (::ioctl(config_.output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      // A text area 640 pixels wide with 80 columns gives cells 8 pixels wide. measure() runs
      // later and replaces this where the kernel reports pixel sizes itself.
      caps_.cell_width = a.text_width_px / ws.ws_col;
      caps_.cell_height = a.text_height_px / ws.ws_row;
    }
  }
  // The answers may have changed caps_, and with it what has to be undone.
  session_.set_give_back(give_back_bytes());
  if (caps_.vga_palette) write_out(vga_palette_sequence());
  const std::string typed = reader.take_keys();
  // These keys wait in decoded_ until the first read_input() queues them, as the machine is not
  // touched here.
  if (!typed.empty()) keys_->feed(typed, now(), decoded_);
}

void TerminalHost::measure() {
  winsize ws{};
  // On failure or a zero size the previous measurements stay in force.
  if (::ioctl(config_.output_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return;
  columns_ = ws.ws_col;
  rows_ = ws.ws_row;
  if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
    caps_.cell_width = ws.ws_xpixel / ws.ws_col;
    caps_.cell_height = ws.ws_ypixel / ws.ws_row;
  }
  if (presenter_) presenter_->set_terminal_columns(columns_);
}

void TerminalHost::started() {
  if (!start_cursor_) return;
  // The terminal may be larger than the PC's 80 × 25 screen, so a cursor at column 100, row 40
  // starts at 79, 24.
  const auto column = static_cast<std::uint8_t>(std::clamp(start_cursor_->column, 0, 79));
  const auto row = static_cast<std::uint8_t>(std::clamp(start_cursor_->row, 0, 24));
  machine().video.set_cursor(0, {column, row});
}

std::chrono::nanoseconds TerminalHost::now() {
  return std::chrono::steady_clock::now() - start_;
}

void TerminalHost::poll_input() {
  // The keyboard asks again only after `stride_` more key tests; the stride follows how often
  // the program tests, so that the terminal is looked at about once a millisecond.
  const auto t = now();
  const auto elapsed = t - last_service_;
  // Called again within half a millisecond: the stride doubles and the terminal is left alone this
  // time.
  if (elapsed < look_interval / 2) {
    stride_ = std::min(stride_ * 2, max_stride);
    machine().keyboard.set_poll_stride(stride_);
    return;
  }
  // The stride shrinks in proportion: 400 tests that took 4 ms become 100. Between 0.5 and 2 ms it
  // stays as it is.
  if (elapsed > 2 * look_interval)
    stride_ = std::max<std::uint32_t>(
        1, static_cast<std::uint32_t>(stride_ * (look_interval / 1.0ns) / (elapsed / 1.0ns)));
  machine().keyboard.set_poll_stride(stride_);
  service(t);
}

void TerminalHost::service(std::chrono::nanoseconds t) {
  last_service_ = t;
  // The exit status follows the shell's convention, so SIGTERM (15) ends with 143. The flag keeps
  // finish() from printing the closing screen.
  if (const int sig = TerminalSession::ending_signal()) {
    ended_by_signal_ = true;
    throw ProgramExit{128 + sig};
  }
  if (TerminalSession::take_repaint()) {
    // Back from Ctrl-Z the terminal has its own colours again.
    if (caps_.vga_palette) write_out(vga_palette_sequence());
    measure();
    // Whatever was on the terminal may be gone, so text, graphics and notice all have to be drawn
    // whole again.
    presenter_->invalidate();
    graphics_shown_ = false;
    notice_for_ = 0;
  }
  read_input(t);
  present(t, false);
}

void TerminalHost::read_input(std::chrono::nanoseconds t) {
  pollfd fds[3];
  int n = 0;
  const int wake = TerminalSession::wake_fd();
  const int tty = config_.input_fd;
  const bool redirected_live = redirected_ && !redirected_->ended();
  if (tty >= 0) fds[n++] = {tty, POLLIN, 0};
  if (wake >= 0) fds[n++] = {wake, POLLIN, 0};
  // The zero timeout keeps this from blocking; the waiting is done in sleep().
  if (::poll(fds, static_cast<nfds_t>(n), 0) > 0) {
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == wake) {
        TerminalSession::drain_wake();
        continue;
      }
      char buf[4096];
      const ssize_t got = ::read(tty, buf, sizeof buf);
      // poll() also reports a hangup as an event, and the read then returns 0 or an error. EINTR
      // and EAGAIN mean only that nothing came this time.
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        // The terminal hung up.
        output_dead_ = true;
        ended_by_signal_ = true;
        throw ProgramExit{128 + SIGHUP};
      }
      // With the keyboard redirected, what is typed at the terminal is dropped.
      if (got > 0 && !redirected_)
        keys_->feed(std::string_view(buf, static_cast<std::size_t>(got)), t, decoded_);
    }
  }
  if (redirected_live) redirected_->poll(machine().keyboard);
  // Runs even when no byte arrived, since next_change() wakes the host at the decoder's deadline
  // for this call.
  keys_->expire(t, decoded_);
  if (decoded_.empty()) return;
  Keyboard& keyboard = machine().keyboard;
  for (const std::uint16_t w : decoded_) {
    // Keys typed ahead of the Ctrl-C have already been queued by now; those after it are dropped.
    if (w == key::ctrl('c')) {  // arrives as a key only when the terminal sends no signal
      decoded_.clear();
      ended_by_signal_ = true;
      throw ProgramExit{128 + SIGINT};
    }
    keyboard.push(w);
  }
  decoded_.clear();
}

// Returns at the given time or earlier, on input, a wake-up or a signal, so callers check their
// condition again. With no time given only those events end it.
void TerminalHost::sleep(std::optional<std::chrono::nanoseconds> until) {
  pollfd fds[3];
  int n = 0;
  if (config_.input_fd >= 0) fds[n++] = {config_.input_fd, POLLIN, 0};
  // Redirected input is left out once it has ended, because a file at its end always counts as
  // readable and the sleep would return at once.
  if (redirected_ && !redirected_->ended()) fds[n++] = {*config_.redirected_fd, POLLIN, 0};
  if (TerminalSession::wake_fd() >= 0) fds[n++] = {TerminalSession::wake_fd(), POLLIN, 0};
  if (until) {
    const timespec ts = to_timespec(*until - now());
    ::ppoll(fds, static_cast<nfds_t>(n), &ts, nullptr);
  } else {
    ::ppoll(fds, static_cast<nfds_t>(n), nullptr, nullptr);
  }
}

// The earliest moment at which the display or the key decoder needs service without new input;
// nothing when neither does.
std::optional<std::chrono::nanoseconds> TerminalHost::next_change(
    std::chrono::nanoseconds t) const {
  std::optional<std::chrono::nanoseconds> next;
  auto consider = [&next](std::chrono::nanoseconds at) {
    if (!next || at < *next) next = at;
  };
  if (held_back_) consider(last_present_ + frame_interval);
  if (const auto d = keys_->deadline()) consider(*d);
  const Video& v = machine().video;
  if (v.text_mode()) {
    // The next whole multiple of the half period, about 228.6 ms: at 500 ms that is the third,
    // near 686 ms. present_text() counts its phases from the same zero.
    if (presenter_->blinking()) consider((t / blink_half_period + 1) * blink_half_period);
  } else if (v.framebuffer_generation() != graphics_generation_) {
    consider(last_graphics_ + (graphics_->pixels() ? pixel_frame_interval : symbol_frame_interval));
  }
  return next;
}

void TerminalHost::wait_until(std::chrono::nanoseconds t) {
  for (;;) {
    const auto n = now();
    // Service comes before the test, so even a wait for a time already past reads input and may
    // show a frame.
    service(n);
    if (n >= t) return;
    auto until = t;
    if (const auto change = next_change(n)) until = std::min(until, *change);
    sleep(until);
  }
}

void TerminalHost::wait_for_key(std::string_view /*where*/) {
  Keyboard& keyboard = machine().keyboard;
  // Forced, so that a prompt written just before the wait is seen without the frame limit holding
  // it back.
  present(now(), true);
  for (;;) {
    if (keyboard.queued() > 0) return;
    // Returns with no key queued; input_ended() then tells the keyboard why.
    if (redirected_ && redirected_->ended()) return;
    sleep(next_change(now()));
    service(now());
  }
}

bool TerminalHost::input_ended() const {
  return redirected_ && redirected_->ended();
}

void TerminalHost::present(std::chrono::nanoseconds t, bool forced) {
  if (output_dead_ || !presenter_) return;
  if (!forced && t - last_present_ < frame_interval) {
    // Makes next_change() ask for a wake-up when this frame falls due, or the last change before a
    // long wait would stay unseen.
    held_back_ = true;
    return;
  }
  held_back_ = false;
  last_present_ = t;
  frame_.clear();
  if (machine().video.text_mode())
    present_text(t);
  else
    present_graphics(t, forced);
  write_out(frame_);
}

void TerminalHost::present_text(std::chrono::nanoseconds t) {
  Video& v = machine().video;
  // Coming from graphics, the images are removed and the presenter must not count on its earlier
  // text still being there.
  if (graphics_shown_) {
    if (caps_.pixels == PixelMode::kitty) frame_ += "\x1B_Ga=d,d=A\x1B\\";
    presenter_->invalidate();
    graphics_shown_ = false;
  }
  const int need = v.rows();
  if (columns_ < text_columns || rows_ < need) {
    show_notice(need);
    return;
  }
  if (notice_for_ != 0) {
    notice_for_ = 0;
    presenter_->invalidate();
  }
  const std::uint8_t page = v.active_page();
  const CursorShape shape = v.cursor_shape();
  const CursorPos pos = v.cursor(page);
  TerminalCursor cursor;
  // A start line below the end line shows no cursor, and neither does a position outside the
  // visible screen.
  cursor.visible = !shape.hidden() && (shape.start & 0x1F) <= shape.end && pos.row < need &&
                   pos.column < text_columns;
  const int lines = shape.end - (shape.start & 0x1F) + 1;
  cursor.block = 2 * lines >= (shape.end < 8 ? 8 : v.char_height());
  cursor.row = pos.row;
  cursor.column = pos.column;
  const bool blink_visible = (t / blink_half_period) % 2 == 0;
  presenter_->frame(v.page(page), need, blink_visible, cursor, frame_);
}

void TerminalHost::show_notice(int rows_needed) {
  if (notice_for_ == rows_needed) return;
  // Asked once for each row count. A repaint clears notice_for_ and draws the notice again, but
  // does not repeat this request.
  if (resize_asked_for_ != rows_needed) {
    // xterm and its kin resize the window on this; others ignore it.
    frame_ += "\x1B[8;" + std::to_string(rows_needed) + ";" +
              std::to_string(std::max(columns_, text_columns)) + "t";
    resize_asked_for_ = rows_needed;
  }
  const std::string lines[] = {
      "This screen needs a terminal of 80 \u00D7 " + std::to_string(rows_needed) + ";",
      "this one is " + std::to_string(columns_) + " \u00D7 " + std::to_string(rows_) + ".",
      "Please make the window larger.",
  };
  frame_ += "\x1B[0m\x1B[?25l\x1B[2J";
  for (int i = 0; i < 3 && i < rows_; ++i) {
    frame_ += "\x1B[" + std::to_string(i + 1) + "H";
    // Cut to the width, counting characters, not bytes.
    int shown = 0;
    for (const char c : lines[i]) {
      // Bytes of the form 10xxxxxx continue a character: × is C3 97, of which only C3 is counted.
      const bool starts_char = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      if (starts_char && ++shown > columns_) break;
      frame_ += c;
    }
  }
  notice_for_ = rows_needed;
  presenter_->invalidate();
}

void TerminalHost::present_graphics(std::chrono::nanoseconds t, bool forced) {
  const Video& v = machine().video;
  const std::uint64_t generation = v.framebuffer_generation();
  const bool border = !graphics_shown_;
  // An unchanged picture is not sent again, even when forced; the first one after text always is.
  if (!border && generation == graphics_generation_) return;
  const auto interval = graphics_->pixels() ? pixel_frame_interval : symbol_frame_interval;
  // Leaves graphics_generation_ as it was, so next_change() still sees the picture as pending and
  // sets a time for it.
  if (!forced && !border && t - last_graphics_ < interval) return;
  if (caps_.synchronized_update) frame_ += "\x1B[?2026h";
  if (border) frame_ += "\x1B[?25l";
  graphics_->frame(v.framebuffer(), columns_, rows_, border, frame_);
  if (caps_.synchronized_update) frame_ += "\x1B[?2026l";
  graphics_generation_ = generation;
  last_graphics_ = t;
  graphics_shown_ = true;
  notice_for_ = 0;
  presenter_->invalidate();
}

// Goes on after partial writes until all bytes are out. A full terminal is given up to 100 ms at a
// time to make room; any other error marks the output dead, and later calls write nothing.
void TerminalHost::write_out(const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0 && !output_dead_) {
    const ssize_t w = ::write(config_.output_fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd out{config_.output_fd, POLLOUT, 0};
        ::poll(&out, 1, 100);
        continue;
      }
      output_dead_ = true;  // the terminal is gone
      return;
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
}

void TerminalHost::finish(int /*status*/) {
  if (given_back_ || !session_.ok()) return;
  // The last frame must go out before the terminal is given back, and the closing screen below
  // after it, or it would land on the alternate screen and vanish.
  present(now(), true);
  session_.give_back();
  given_back_ = true;
  const Video& v = machine().video;
  if (!config_.keep_last_screen || ended_by_signal_ || output_dead_ || !v.text_mode()) return;
  // The program's closing screen stays in view on the normal screen, as it did on DOS: its
  // rows down to the last that shows anything, or to the cursor.
  const std::uint8_t* cells = v.page(v.active_page());
  // With the cursor on row 5 and the lowest text on row 20, rows 0 to 20 are printed; with nothing
  // below the cursor, rows 0 to 5.
  int last = std::min<int>(v.cursor(v.active_page()).row, v.rows() - 1);
  for (int row = v.rows() - 1; row > last; --row) {
    bool empty = true;
    for (int c = 0; c < text_columns && empty; ++c)
      empty = blank_cell(cells + 2 * (row * text_columns + c));
    if (!empty) {
      last = row;
      break;
    }
  }
  write_out(print_screen(cells, last, caps_.colors));
}

}  // namespace pc
