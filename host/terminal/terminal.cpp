#include "host/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "host/terminal/terminal_probe.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/program_exit.h"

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
// How long a frame waits for the terminal to answer the status request after the one before
// it; past that the host paints again (a terminal that stopped answering, or a frame larger
// than the link carries in that time).
constexpr std::chrono::nanoseconds status_timeout = 1s;
constexpr std::string_view status_request = "\x1B[5n";
// How long the end waits for the answers to status requests, so that none reaches the shell.
constexpr std::chrono::nanoseconds status_drain = 500ms;
// How long the last frame and the closing screen may take to reach a slow terminal, and how
// long when a signal ends the program (which must end at once).
constexpr std::chrono::nanoseconds final_flush = 5s;
constexpr std::chrono::nanoseconds signal_flush = 200ms;
// How many reads of the terminal's input a look makes at most.
constexpr int max_reads_a_look = 64;
// How long after the probe its cursor report may still come.
constexpr std::chrono::nanoseconds late_cursor_report = 10s;

timespec to_timespec(std::chrono::nanoseconds d) {
  if (d < 0ns) d = 0ns;
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  return {static_cast<time_t>(s.count()), static_cast<long>((d - s).count())};
}

}  // namespace

TerminalHost::TerminalHost(TerminalConfig config)
    : config_(std::move(config)), session_(config_.input_fd, config_.output_fd) {
  caps_ = caps_from_env(config_.env);
  if (config_.redirected_fd) redirected_.emplace(*config_.redirected_fd);
  if (!session_.ok()) return;
  // Frames are written without blocking, so that a terminal that reads slowly never holds
  // the program up; through a file of the host's own on the terminal, since the shell shares
  // the one it was given and must get it back blocking, whatever happens.
  own_output_.reset(::open(("/proc/self/fd/" + std::to_string(config_.output_fd)).c_str(),
                           O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (own_output_.get() >= 0 && !::isatty(own_output_.get())) own_output_.reset(-1);
  keys_ = std::make_unique<KeyDecoder>(config_.env("TERM"));
  probe();
  measure();
  presenter_ = std::make_unique<Presenter>(caps_, columns_, config_.charset);
  graphics_ = std::make_unique<GraphicsEncoder>(caps_);
}

std::string TerminalHost::give_back_bytes() const {
  std::string out;
  if (caps_.synchronized_update) out += "\x1B[?2026l";
  out += "\x1B[0m";
  if (caps_.pixels == PixelMode::kitty) out += "\x1B_Ga=d,d=A\x1B\\";  // the images go, data too
  if (caps_.cursor_shape) out += "\x1B[0 q";
  if (caps_.vga_palette) out += palette_give_back_;
  out += "\x1B[?25h";
  // The Linux console has no alternate screen to leave: the shell gets a clear one instead.
  out += caps_.linux_console ? "\x1B[H\x1B[2J" : "\x1B[?1049l";
  return out;
}

void TerminalHost::OwnFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

TerminalHost::~TerminalHost() {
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
  // The answers are read as all input is, by the key decoder's reply filter, which hands them
  // to the reader here; keys typed meanwhile wait in decoded_ for the keyboard.
  ProbeReader reader;
  keys_->expect_cursor_report(now() + config_.probe_timeout);
  keys_->observe_replies([&reader](std::string_view reply) { reader.reply(reply); });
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
    keys_->feed(std::string_view(buf, static_cast<std::size_t>(got)), now(), decoded_);
  }
  keys_->observe_replies({});
  const ProbeAnswers& a = reader.answers();
  start_cursor_ = a.cursor;
  apply_answers(a, caps_);
  if (caps_.vga_palette) palette_give_back_ = palette_give_back(a);
  if (a.text_width_px > 0 && a.text_height_px > 0) {
    winsize ws{};
    if (::ioctl(config_.output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      caps_.cell_width = a.text_width_px / ws.ws_col;
      caps_.cell_height = a.text_height_px / ws.ws_row;
    }
  }
  session_.set_give_back(give_back_bytes());
  // A terminal slower than the probe answers after it: the key decoder drops those replies,
  // and takes a cursor report for the one asked here while it may still come (replies come
  // in order, so none will once device attributes, asked last, have come).
  if (!a.cursor && !reader.done()) keys_->expect_cursor_report(now() + late_cursor_report);
  // A terminal that answers device attributes answers status requests too.
  answers_status_ = reader.done();
  if (caps_.vga_palette) write_out(vga_palette_sequence());
}

void TerminalHost::measure() {
  winsize ws{};
  if (::ioctl(config_.output_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return;
  columns_ = ws.ws_col;
  rows_ = ws.ws_row;
  if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
    caps_.cell_width = ws.ws_xpixel / ws.ws_col;
    caps_.cell_height = ws.ws_ypixel / ws.ws_row;
  }
  if (presenter_) presenter_->set_terminal_columns(columns_);
}

void TerminalHost::started(Machine& machine) {
  machine_ = &machine;
  if (!start_cursor_) return;
  const auto column = static_cast<std::uint8_t>(std::clamp(start_cursor_->column, 0, 79));
  const auto row = static_cast<std::uint8_t>(std::clamp(start_cursor_->row, 0, 24));
  machine_->video.set_cursor(0, {column, row});
}

std::chrono::nanoseconds TerminalHost::now() {
  return std::chrono::steady_clock::now() - start_;
}

void TerminalHost::poll_input() {
  const auto t = now();
  if (!pacer_.look_now(t, machine_->keyboard)) return;
  service(t);
}

void TerminalHost::service(std::chrono::nanoseconds t) {
  pacer_.looked(t);
  if (!unsent_.empty()) flush_unsent();
  if (const int sig = TerminalSession::ending_signal()) {
    ended_by_signal_ = true;
    throw ProgramExit{128 + sig};
  }
  if (TerminalSession::take_repaint()) {
    // Back from Ctrl-Z the terminal has its own colours again.
    if (caps_.vga_palette) write_out(vga_palette_sequence());
    measure();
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
  if (::poll(fds, static_cast<nfds_t>(n), 0) > 0) {
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == wake) {
        TerminalSession::drain_wake();
        continue;
      }
      // All that has come is read (up to a bound a look), so that a flood of input (a large
      // paste, a terminal gone wrong) is got through at once and an Esc after it acts.
      for (int reads = 0; reads < max_reads_a_look; ++reads) {
        char buf[65536];
        const ssize_t got = ::read(tty, buf, sizeof buf);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (got <= 0) {
          // The terminal hung up.
          output_dead_ = true;
          ended_by_signal_ = true;
          throw ProgramExit{128 + SIGHUP};
        }
        // With the keyboard redirected, what is typed at the terminal is dropped; the
        // answers are not.
        keys_->feed(std::string_view(buf, static_cast<std::size_t>(got)), t,
                    redirected_ ? dropped_ : decoded_);
        dropped_.clear();
        type_decoded();
        pollfd more{tty, POLLIN, 0};  // (a pseudo-terminal gives at most 4 KB a read)
        if (::poll(&more, 1, 0) <= 0) break;
      }
    }
  }
  if (redirected_live) redirected_->poll(machine_->keyboard);
  keys_->expire(t, redirected_ ? dropped_ : decoded_);
  dropped_.clear();
  if (const int answers = keys_->take_status_replies(); answers > 0) {
    status_unanswered_ = std::max(0, status_unanswered_ - answers);
    answers_status_ = status_answered_ = true;
  }
  type_decoded();
}

void TerminalHost::type_decoded() {
  if (decoded_.empty()) return;
  Keyboard& keyboard = machine_->keyboard;
  for (const std::uint16_t w : decoded_) {
    if (w == key::ctrl('c')) {  // arrives as a key only when the terminal sends no signal
      decoded_.clear();
      ended_by_signal_ = true;
      throw ProgramExit{128 + SIGINT};
    }
    keyboard.type(w);  // past the BIOS's 15 keys, dropped
  }
  decoded_.clear();
}

void TerminalHost::sleep(std::optional<std::chrono::nanoseconds> until) {
  pollfd fds[4];
  int n = 0;
  if (config_.input_fd >= 0) fds[n++] = {config_.input_fd, POLLIN, 0};
  if (redirected_ && !redirected_->ended()) fds[n++] = {*config_.redirected_fd, POLLIN, 0};
  if (!unsent_.empty()) fds[n++] = {own_output_.get(), POLLOUT, 0};
  if (TerminalSession::wake_fd() >= 0) fds[n++] = {TerminalSession::wake_fd(), POLLIN, 0};
  if (until) {
    const timespec ts = to_timespec(*until - now());
    ::ppoll(fds, static_cast<nfds_t>(n), &ts, nullptr);
  } else {
    ::ppoll(fds, static_cast<nfds_t>(n), nullptr, nullptr);
  }
}

std::optional<std::chrono::nanoseconds> TerminalHost::next_change(
    std::chrono::nanoseconds t) const {
  std::optional<std::chrono::nanoseconds> next;
  auto consider = [&next](std::chrono::nanoseconds at) {
    if (!next || at < *next) next = at;
  };
  if (const auto d = keys_->deadline()) consider(*d);
  if (!unsent_.empty()) return next;  // the terminal's reading more wakes the wait
  if (answers_status_ && status_unanswered_ > 0 && t - status_asked_ < status_timeout) {
    // Nothing is painted until the terminal answers (its answer wakes the wait) or the
    // request is given up on.
    consider(status_asked_ + status_timeout);
    return next;
  }
  if (held_back_) consider(last_present_ + frame_interval);
  const Video& v = machine_->video;
  if (v.text_mode()) {
    if (presenter_->blinking()) consider((t / blink_half_period + 1) * blink_half_period);
  } else if (v.framebuffer_generation() != graphics_generation_) {
    consider(last_graphics_ + (graphics_->pixels() ? pixel_frame_interval : symbol_frame_interval));
  }
  return next;
}

bool TerminalHost::input_redirected() const {
  return redirected_.has_value();
}

bool TerminalHost::input_ended() const {
  return redirected_ && redirected_->ended();
}

// On a slow link the terminal reads frames more slowly than they come, and a pseudo-terminal
// hides how much waits unread (TIOCOUTQ reads 0 there). So the terminal itself is asked: each
// frame is followed by a status request, and the next frame waits for its answer, which comes
// once the frame has been read. What changes meanwhile is painted in one frame from the newest
// state (the presenter sends what differs from what it last sent), so that output never
// queues up behind the program's time and keys are answered at once on any link.
bool TerminalHost::terminal_behind(std::chrono::nanoseconds t) {
  if (!answers_status_ || status_unanswered_ == 0) return false;
  if (t - status_asked_ < status_timeout) return true;
  // No answer in time: a frame larger than the link carries in that time, or a terminal that
  // does not answer these after all (then it is not waited for until it does).
  if (!status_answered_) answers_status_ = false;
  return false;
}

void TerminalHost::ask_status(std::chrono::nanoseconds t) {
  if (status_unanswered_ > 0 && t - status_asked_ < status_timeout) return;
  write_out(std::string(status_request));
  ++status_unanswered_;
  status_asked_ = t;
}

void TerminalHost::await_status(std::chrono::nanoseconds most) {
  const auto until = now() + most;
  while (answers_status_ && status_unanswered_ > 0 && !output_dead_ && now() < until) {
    sleep(until);
    try {
      read_input(now());
    } catch (const ProgramExit&) {
      return;  // the terminal hung up, or Ctrl-C: nothing more to wait for
    }
  }
}

void TerminalHost::present(std::chrono::nanoseconds t, bool forced) {
  if (output_dead_ || !presenter_ || machine_ == nullptr) return;
  if (!final_frame_ &&
      ((!forced && t - last_present_ < frame_interval) || !unsent_.empty() || terminal_behind(t))) {
    held_back_ = true;
    return;
  }
  held_back_ = false;
  last_present_ = t;
  frame_.clear();
  if (machine_->video.text_mode())
    present_text(t);
  else
    present_graphics(t, forced);
  if (frame_.empty()) return;
  write_out(frame_);
  if (!final_frame_) ask_status(t);
}

void TerminalHost::present_text(std::chrono::nanoseconds t) {
  Video& v = machine_->video;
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
  if (resize_asked_for_ != rows_needed) {
    // xterm and its kin resize the window on this; others ignore it.
    frame_ += "\x1B[8;" + std::to_string(rows_needed) + ";" +
              std::to_string(std::max(columns_, text_columns)) + "t";
    resize_asked_for_ = rows_needed;
  }
  const std::string times = config_.charset == Charset::utf8 ? "\u00D7" : "x";
  const std::string lines[] = {
      "This screen needs a terminal of 80 " + times + " " + std::to_string(rows_needed) + ";",
      "this one is " + std::to_string(columns_) + " " + times + " " + std::to_string(rows_) + ".",
      "Please make the window larger.",
  };
  frame_ += "\x1B[0m\x1B[?25l\x1B[2J";
  for (int i = 0; i < 3 && i < rows_; ++i) {
    frame_ += "\x1B[" + std::to_string(i + 1) + "H";
    // Cut to the width, counting characters, not bytes.
    int shown = 0;
    for (const char c : lines[i]) {
      const bool starts_char = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      if (starts_char && ++shown > columns_) break;
      frame_ += c;
    }
  }
  notice_for_ = rows_needed;
  presenter_->invalidate();
}

void TerminalHost::present_graphics(std::chrono::nanoseconds t, bool forced) {
  const Video& v = machine_->video;
  const std::uint64_t generation = v.framebuffer_generation();
  const bool border = !graphics_shown_;
  if (!border && generation == graphics_generation_) return;
  const auto interval = graphics_->pixels() ? pixel_frame_interval : symbol_frame_interval;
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

void TerminalHost::write_out(const std::string& bytes) {
  if (output_dead_) return;
  if (own_output_.get() >= 0) {
    unsent_ += bytes;
    flush_unsent();
    return;
  }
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

void TerminalHost::flush_unsent() {
  std::size_t done = 0;
  while (done < unsent_.size()) {
    const ssize_t w = ::write(own_output_.get(), unsent_.data() + done, unsent_.size() - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && errno == EAGAIN) {
      break;  // the terminal has not read enough yet
    } else {
      output_dead_ = true;  // the terminal is gone
      unsent_.clear();
      return;
    }
  }
  unsent_.erase(0, done);
  // A status request counts from when the terminal took it.
  if (done > 0 && unsent_.empty() && status_unanswered_ > 0) status_asked_ = now();
}

void TerminalHost::flush_within(std::chrono::nanoseconds most) {
  const auto until = now() + most;
  for (;;) {
    flush_unsent();
    const auto left = until - now();
    if (unsent_.empty() || output_dead_ || left <= 0ns) return;
    pollfd out{own_output_.get(), POLLOUT, 0};
    const timespec ts = to_timespec(left);
    ::ppoll(&out, 1, &ts, nullptr);
  }
}

void TerminalHost::finish(int /*status*/) {
  if (given_back_ || !session_.ok()) return;
  final_frame_ = true;
  present(now(), true);
  flush_within(ended_by_signal_ ? signal_flush : final_flush);
  // The answers still to come would otherwise be typed at the shell.
  if (!ended_by_signal_) await_status(status_drain);
  session_.give_back();
  given_back_ = true;
  if (machine_ == nullptr) return;
  const Video& v = machine_->video;
  if (!config_.keep_last_screen || ended_by_signal_ || output_dead_ || !v.text_mode()) return;
  // The program's closing screen stays in view on the normal screen, as it did on DOS.
  write_out(print_last_screen(v, caps_.colors, config_.charset));
  flush_within(final_flush);
}

}  // namespace pc
