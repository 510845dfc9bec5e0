// The terminal host: the emulated screen, cursor and keyboard in a real terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/display_snapshot.h"
#include "host/glyphs.h"
#include "host/look_pacer.h"
#include "host/redirected_input.h"
#include "host/served_host.h"
#include "host/terminal/terminal_caps.h"
#include "host/terminal/terminal_graphics.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_presenter.h"
#include "host/terminal/terminal_probe.h"
#include "host/terminal/terminal_session.h"
#include "host/terminal/terminal_view.h"
#include "host/terminal/terminal_writer.h"
#include "pc/vga_raster.h"

namespace host {

struct TerminalConfig {
  int input_fd = 0;   // where the terminal's keys and answers come from
  int output_fd = 1;  // the terminal
  // Standard input that is no terminal: the keyboard reads it instead (keys typed at the
  // terminal are then dropped).
  std::optional<int> redirected_fd;
  EnvLookup env = process_env();
  // Print the last text screen onto the normal screen once the program ends (the viewer).
  bool keep_last_screen = false;
  // What the locale's characters can show of the glyphs.
  Charset charset = locale_charset();
  // How long to wait for the terminal's answers at start.
  std::chrono::milliseconds probe_timeout{300};
  // The text screen in the VGA's pixels (kitty images or sixels) where the terminal shows
  // them; else only when the terminal is too small for the text (--pixels).
  bool pixels = false;
};

class TerminalHost : public ServedHost {
 public:
  // Takes the terminal: raw input, its cursor position asked on the normal screen, then the
  // alternate screen, where it is asked what it can do.
  explicit TerminalHost(TerminalConfig config);
  ~TerminalHost() override;

  // False when the output is no terminal that could be taken.
  bool ok() const { return session_.ok(); }
  const TerminalCaps& caps() const { return caps_; }

  // Host
  void started(pc::Machine& machine) override;
  void poll_input() override;
  bool input_redirected() const override;
  bool input_ended() const override;
  std::chrono::nanoseconds now() override;
  void finish(int status) override;

 private:
  void probe();
  std::string give_back_bytes() const;
  void measure();
  // ServedHost
  void service(std::chrono::nanoseconds t) override;
  std::optional<std::chrono::nanoseconds> next_change(std::chrono::nanoseconds t) const override;
  void sleep(std::optional<std::chrono::nanoseconds> until) override;  // until input or a signal
  void present(std::chrono::nanoseconds t, bool forced) override;

  void read_input(std::chrono::nanoseconds t);
  // Puts the keys decoded into the keyboard, as typed keys (15 at most wait there).
  void type_decoded();
  // Whether the text screen of `rows` rows is shown in pixels: asked for, or too large for
  // the terminal's cells, where the terminal shows pixels (kitty images, sixels).
  bool text_in_pixels(int rows) const;
  void present_text(std::chrono::nanoseconds t);
  void present_text_pixels(std::chrono::nanoseconds t, bool forced);
  void present_graphics(std::chrono::nanoseconds t, bool forced);
  void ask_resize(int rows_needed);
  // The blink phase of the text screen in pixels at `t` (vga::blink_phase).
  std::uint64_t pixel_phase(std::chrono::nanoseconds t) const;
  // Reads the terminal's answers to status requests still unanswered, for at most `most`.
  void await_status(std::chrono::nanoseconds most);

  TerminalConfig config_;
  TerminalSession session_;
  TerminalWriter writer_;
  TerminalCaps caps_;
  std::optional<ProbeAnswers::Position> start_cursor_;
  std::string palette_give_back_;  // the terminal's own colours, set again at the end
  std::unique_ptr<KeyDecoder> keys_;
  std::optional<RedirectedInput> redirected_;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<GraphicsEncoder> graphics_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

  LookPacer pacer_;

  int columns_ = 80;
  int rows_ = 25;
  bool given_back_ = false;
  bool ended_by_signal_ = false;  // Ctrl-C, SIGTERM, SIGHUP: no closing screen
  bool held_back_ = false;        // a frame waits for the frame rate
  std::chrono::nanoseconds last_present_{-std::chrono::hours(1)};
  std::chrono::nanoseconds last_graphics_{-std::chrono::hours(1)};
  std::uint64_t graphics_generation_ = ~0ull;
  // What the terminal shows: the text as cells, or the encoder's picture of the graphics
  // screen or of the text; unknown after a resize or a return from Ctrl-Z.
  enum class Shown { unknown, cells, graphics, text_pixels };
  Shown shown_ = Shown::unknown;
  int resize_asked_for_ = 0;  // rows asked of the terminal once
  ScreenView view_;           // the text screen in a terminal of fewer rows or columns
  // The text screen in pixels: what was drawn last, and the rasterizer's picture.
  DisplaySnapshot pixels_snapshot_;
  pc::vga::Frame raster_;
  std::optional<std::chrono::nanoseconds> renew_at_;  // when the picture is sent anew
  bool final_frame_ = false;  // the frame at exit, written whatever the terminal's state
  std::string frame_;
  std::vector<std::uint16_t> decoded_;
  std::vector<std::uint16_t> dropped_;  // keys typed while the keyboard is redirected
};

}  // namespace host
