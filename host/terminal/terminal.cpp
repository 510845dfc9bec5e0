#include "host/terminal/terminal.h"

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

namespace host {

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::nanoseconds frame_interval = std::chrono::nanoseconds(1s) / 60;
// Every graphics frame is encoded whole (13 ms of one core for 80 columns of symbols, 20 ms
// as sixels), so the rates are kept to what shows the pulse moving without keeping a core busy.
constexpr std::chrono::nanoseconds pixel_frame_interval = 100ms;
constexpr std::chrono::nanoseconds symbol_frame_interval = std::chrono::nanoseconds(1s) / 15;
// The text screen in pixels sends only the cells that changed, at most this often.
constexpr std::chrono::nanoseconds text_pixel_frame_interval = std::chrono::nanoseconds(1s) / 30;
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
// The terminal's default background black while the program runs (OSC 11), and its own again
// after it (OSC 111): what no cell covers, such as the border xterm keeps around its cells,
// is the VGA's black too. Sent to the terminals that answer for their colours (OSC 4).
constexpr std::string_view background_black = "\x1B]11;rgb:00/00/00\x1B\\";
constexpr std::string_view background_reset = "\x1B]111\x1B\\";
// How long after the last large edit of a kitty picture it is sent whole (see
// GraphicsEncoder::renew).
constexpr std::chrono::nanoseconds kitty_settle = 150ms;
// The text screen in pixels: the VGA's own 9-dot cells, shown 4:3.
constexpr pc::vga::RasterOptions text_raster{.nine_dot = true, .ice = false};

timespec to_timespec(std::chrono::nanoseconds d) {
  if (d < 0ns) d = 0ns;
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  return {static_cast<time_t>(s.count()), static_cast<long>((d - s).count())};
}

}  // namespace

// Frames are written without blocking, so that a terminal that reads slowly never holds the
// program up (see TerminalWriter).
TerminalHost::TerminalHost(TerminalConfig config)
    : config_(std::move(config)),
      session_(config_.input_fd, config_.output_fd),
      writer_(config_.output_fd, [this] { return now(); }) {
  caps_ = caps_from_env(config_.env);
  if (config_.redirected_fd) redirected_.emplace(*config_.redirected_fd);
  if (!session_.ok()) return;
  keys_ = std::make_unique<KeyDecoder>(config_.env("TERM"));
  probe();
  measure();
  presenter_ = std::make_unique<Presenter>(caps_, columns_, config_.charset);
  presenter_->set_terminal_size(columns_, rows_);
  graphics_ = std::make_unique<GraphicsEncoder>(caps_);
}

std::string TerminalHost::give_back_bytes() const {
  std::string out;
  if (caps_.synchronized_update) out += "\x1B[?2026l";
  out += "\x1B[0m";
  if (caps_.pixels == PixelMode::kitty) out += "\x1B_Ga=d,d=A\x1B\\";  // the images go, data too
  if (caps_.cursor_shape) out += "\x1B[0 q";
  if (caps_.vga_palette) out += palette_give_back_;
  if (caps_.black_background) out += background_reset;
  out += "\x1B[?25h";
  // The Linux console has no alternate screen to leave: the shell gets a clear one instead.
  out += caps_.linux_console ? "\x1B[H\x1B[2J" : "\x1B[?1049l";
  return out;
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
  if (answers) writer_.write(std::string(cursor_query));
  session_.enter(take, give_back_bytes());
  if (!answers) return;
  writer_.write(probe_queries(caps_.linux_console));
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
  caps_.black_background = a.palette && !caps_.linux_console;
  if (a.text_width_px > 0 && a.text_height_px > 0) {
    winsize ws{};
    if (::ioctl(config_.output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      caps_.cell_width = std::clamp(a.text_width_px / ws.ws_col, 0, most_cell_width);
      caps_.cell_height = std::clamp(a.text_height_px / ws.ws_row, 0, most_cell_height);
    }
  }
  session_.set_give_back(give_back_bytes());
  // A terminal slower than the probe answers after it: the key decoder drops those replies,
  // and takes a cursor report for the one asked here while it may still come (replies come
  // in order, so none will once device attributes, asked last, have come).
  if (!a.cursor && !reader.done()) keys_->expect_cursor_report(now() + late_cursor_report);
  // A terminal that answers device attributes answers status requests too.
  writer_.set_answers_status(reader.done());
  if (caps_.vga_palette) writer_.write(vga_palette_sequence());
  if (caps_.black_background) writer_.write(background_black);
}

void TerminalHost::measure() {
  winsize ws{};
  if (::ioctl(config_.output_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return;
  // A size beyond what a screen shows is taken as the largest that one does.
  columns_ = std::min<int>(ws.ws_col, most_terminal_columns);
  rows_ = std::min<int>(ws.ws_row, most_terminal_rows);
  if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
    caps_.cell_width = std::min(ws.ws_xpixel / ws.ws_col, most_cell_width);
    caps_.cell_height = std::min(ws.ws_ypixel / ws.ws_row, most_cell_height);
  }
  if (presenter_) presenter_->set_terminal_size(columns_, rows_);
}

void TerminalHost::started(pc::Machine& machine) {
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
  if (writer_.pending()) writer_.flush();
  if (const int sig = TerminalSession::ending_signal()) {
    ended_by_signal_ = true;
    throw pc::ProgramExit{128 + sig};
  }
  if (TerminalSession::take_repaint()) {
    // Back from Ctrl-Z the terminal has its own colours again.
    if (caps_.vga_palette) writer_.write(vga_palette_sequence());
    if (caps_.black_background) writer_.write(background_black);
    measure();
    presenter_->invalidate();
    // The picture goes with the size it was placed for; the next frame paints all anew.
    if (caps_.pixels == PixelMode::kitty && shown_ != Shown::cells && shown_ != Shown::unknown)
      writer_.write("\x1B_Ga=d,d=A\x1B\\");
    shown_ = Shown::unknown;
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
          writer_.set_dead();
          ended_by_signal_ = true;
          throw pc::ProgramExit{128 + SIGHUP};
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
  writer_.answered(keys_->take_status_replies());
  type_decoded();
}

void TerminalHost::type_decoded() {
  if (decoded_.empty()) return;
  pc::Keyboard& keyboard = machine_->keyboard;
  for (const std::uint16_t w : decoded_) {
    if (w == pc::key::ctrl('c')) {  // arrives as a key only when the terminal sends no signal
      decoded_.clear();
      ended_by_signal_ = true;
      throw pc::ProgramExit{128 + SIGINT};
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
  if (writer_.pending()) fds[n++] = {writer_.poll_fd(), POLLOUT, 0};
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
  if (writer_.pending()) return next;  // the terminal's reading more wakes the wait
  if (writer_.awaiting(t)) {
    // Nothing is painted until the terminal answers (its answer wakes the wait) or the
    // request is given up on.
    consider(writer_.awaited_until());
    return next;
  }
  const pc::Video& v = machine_->video;
  if (held_back_)
    consider(last_present_ + (v.text_mode() && shown_ == Shown::text_pixels
                                  ? text_pixel_frame_interval
                                  : frame_interval));
  if (v.text_mode()) {
    // One blink clock, the VGA's: the rasterizer's phases, for text in cells and in pixels.
    if (shown_ == Shown::text_pixels ? pixel_phase(t) != 0 : presenter_->blinking())
      consider(pc::vga::next_blink_step(t));
    if (shown_ == Shown::text_pixels && renew_at_) consider(*renew_at_);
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

void TerminalHost::await_status(std::chrono::nanoseconds most) {
  const auto until = now() + most;
  while (writer_.answers_outstanding() && !writer_.dead() && now() < until) {
    sleep(until);
    try {
      read_input(now());
    } catch (const pc::ProgramExit&) {
      return;  // the terminal hung up, or Ctrl-C: nothing more to wait for
    }
  }
}

void TerminalHost::present(std::chrono::nanoseconds t, bool forced) {
  if (writer_.dead() || !presenter_ || machine_ == nullptr) return;
  if (!final_frame_ &&
      ((!forced && t - last_present_ < frame_interval) || writer_.pending() || writer_.behind(t))) {
    held_back_ = true;
    return;
  }
  held_back_ = false;
  frame_.clear();
  const pc::Video& v = machine_->video;
  if (!v.text_mode()) {
    last_present_ = t;
    present_graphics(t, forced);
  } else if (text_in_pixels(v.rows())) {
    present_text_pixels(t, forced);
  } else {
    last_present_ = t;
    present_text(t);
  }
  if (frame_.empty()) return;
  writer_.write(frame_);
  if (!final_frame_) writer_.ask_status(t);
}

bool TerminalHost::text_in_pixels(int rows) const {
  if (caps_.pixels != PixelMode::kitty && caps_.pixels != PixelMode::sixel) return false;
  return config_.pixels || columns_ < text_columns || rows_ < rows;
}

std::uint64_t TerminalHost::pixel_phase(std::chrono::nanoseconds t) const {
  return pc::vga::blink_phase(machine_->video, pixels_snapshot_.blinking_cells(), text_raster.ice,
                              t);
}

void TerminalHost::present_text_pixels(std::chrono::nanoseconds t, bool forced) {
  const pc::Video& v = machine_->video;
  const bool border = shown_ != Shown::text_pixels;
  const std::uint64_t phase = pixel_phase(t);
  const bool renew = renew_at_ && t >= *renew_at_;
  if (!border && !renew && !pixels_snapshot_.differs(v, phase)) return;
  if (!forced && !border && t - last_present_ < text_pixel_frame_interval) {
    held_back_ = true;
    return;
  }
  last_present_ = t;
  pixels_snapshot_.take(v, phase);
  pc::vga::rasterize(v, text_raster, pc::vga::frame_at(t), raster_);
  const pc::vga::Size shape = pc::vga::display_size(raster_.width, raster_.height, true);
  if (caps_.synchronized_update) frame_ += "\x1B[?2026h";
  if (border) frame_ += "\x1B[?25l";
  if (renew) {
    graphics_->renew();
    renew_at_.reset();
  }
  const std::uint64_t large_edits = graphics_->large_edits();
  graphics_->picture(raster_.pixels, raster_.width, raster_.height, shape.width, shape.height,
                     columns_, rows_, border, frame_);
  // A burst of edits is followed by the whole picture once it has settled (see renew()).
  if (graphics_->large_edits() != large_edits) renew_at_ = t + kitty_settle;
  if (caps_.synchronized_update) frame_ += "\x1B[?2026l";
  shown_ = Shown::text_pixels;
  graphics_generation_ = ~0ull;
  presenter_->invalidate();
}

void TerminalHost::present_text(std::chrono::nanoseconds t) {
  pc::Video& v = machine_->video;
  if (shown_ != Shown::cells) {
    if (shown_ != Shown::unknown && caps_.pixels == PixelMode::kitty)
      frame_ += "\x1B_Ga=d,d=A\x1B\\";  // the images go, data too
    presenter_->invalidate();
    shown_ = Shown::cells;
  }
  const int need = v.rows();
  // Fewer rows or columns than the screen's: the terminal is asked once to grow (xterm and
  // its kin do), and meanwhile shows a view of the part that matters.
  if (rows_ < need || columns_ < text_columns) ask_resize(need);
  const std::uint8_t page = v.active_page();
  const pc::CursorShape shape = v.cursor_shape();
  const pc::CursorPos pos = v.cursor(page);
  TerminalCursor cursor;
  cursor.visible = !shape.hidden() && (shape.start & 0x1F) <= shape.end && pos.row < need &&
                   pos.column < text_columns;
  const int lines = shape.end - (shape.start & 0x1F) + 1;
  cursor.block = 2 * lines >= (shape.end < 8 ? 8 : v.char_height());
  cursor.row = pos.row;
  cursor.column = pos.column;
  const bool blink_visible = pc::vga::blink_shown(pc::vga::frame_at(t));
  const std::uint8_t* cells = v.page(page);
  view_.update(
      cells, need, rows_, columns_,
      cursor.visible ? std::optional<ScreenView::Cursor>({pos.row, pos.column}) : std::nullopt);
  if (view_.whole()) {
    presenter_->frame(cells, need, blink_visible, cursor, frame_);
    return;
  }
  cursor.row = view_.terminal_row(pos.row);
  cursor.column = view_.terminal_column(pos.column);
  if (cursor.row < 0 || cursor.column < 0) cursor.visible = false;
  presenter_->frame(view_.cells(), view_.rows(), blink_visible, cursor, frame_);
}

void TerminalHost::ask_resize(int rows_needed) {
  if (resize_asked_for_ == rows_needed) return;
  // xterm and its kin resize the window on this; others ignore it.
  frame_ += "\x1B[8;" + std::to_string(rows_needed) + ";" +
            std::to_string(std::max(columns_, text_columns)) + "t";
  resize_asked_for_ = rows_needed;
}

void TerminalHost::present_graphics(std::chrono::nanoseconds t, bool forced) {
  const pc::Video& v = machine_->video;
  const std::uint64_t generation = v.framebuffer_generation();
  const bool border = shown_ != Shown::graphics;
  if (!border && generation == graphics_generation_) return;
  const auto interval = graphics_->pixels() ? pixel_frame_interval : symbol_frame_interval;
  if (!forced && !border && t - last_graphics_ < interval) return;
  if (caps_.synchronized_update) frame_ += "\x1B[?2026h";
  if (border) frame_ += "\x1B[?25l";
  graphics_->frame(v.framebuffer(), columns_, rows_, border, frame_);
  if (caps_.synchronized_update) frame_ += "\x1B[?2026l";
  graphics_generation_ = generation;
  last_graphics_ = t;
  shown_ = Shown::graphics;
  presenter_->invalidate();
}

void TerminalHost::finish(int /*status*/) {
  if (given_back_ || !session_.ok()) return;
  final_frame_ = true;
  present(now(), true);
  writer_.flush_within(ended_by_signal_ ? signal_flush : final_flush);
  // The answers still to come would otherwise be typed at the shell.
  if (!ended_by_signal_) await_status(status_drain);
  session_.give_back();
  given_back_ = true;
  if (machine_ == nullptr) return;
  const pc::Video& v = machine_->video;
  if (!config_.keep_last_screen || ended_by_signal_ || writer_.dead() || !v.text_mode()) return;
  // The program's closing screen stays in view on the normal screen, as it did on DOS.
  writer_.write(print_last_screen(v, caps_.colors, config_.charset));
  writer_.flush_within(final_flush);
}

}  // namespace host
