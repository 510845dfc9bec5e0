// The terminal host: the emulated screen, cursor and keyboard in a real terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

namespace pc {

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
  void started(Machine& machine) override;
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
  void present_text(std::chrono::nanoseconds t);
  void present_graphics(std::chrono::nanoseconds t, bool forced);
  void show_notice(int rows_needed);
  // Writes what the terminal takes now; the rest waits in unsent_ (until flushed).
  void write_out(const std::string& bytes);
  void flush_unsent();
  // Writes the rest, waiting for the terminal for at most `most`.
  void flush_within(std::chrono::nanoseconds most);
  // Whether the terminal has not yet read the frames written (a slow link): its answer to
  // the last status request has not come, and the request is not too old.
  bool terminal_behind(std::chrono::nanoseconds t);
  void ask_status(std::chrono::nanoseconds t);
  // Reads the terminal's answers to status requests still unanswered, for at most `most`.
  void await_status(std::chrono::nanoseconds most);

  // A file descriptor closed with its owner.
  class OwnFd {
   public:
    OwnFd() = default;
    OwnFd(const OwnFd&) = delete;
    OwnFd& operator=(const OwnFd&) = delete;
    ~OwnFd() { reset(-1); }
    void reset(int fd);
    int get() const { return fd_; }

   private:
    int fd_ = -1;
  };

  TerminalConfig config_;
  TerminalSession session_;
  OwnFd own_output_;    // the terminal, opened anew and written without blocking
  std::string unsent_;  // frame bytes the terminal has not taken yet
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
  bool output_dead_ = false;
  bool given_back_ = false;
  bool ended_by_signal_ = false;  // Ctrl-C, SIGTERM, SIGHUP: no closing screen
  bool held_back_ = false;        // a frame waits for the frame rate
  std::chrono::nanoseconds last_present_{-std::chrono::hours(1)};
  std::chrono::nanoseconds last_graphics_{-std::chrono::hours(1)};
  std::uint64_t graphics_generation_ = ~0ull;
  bool graphics_shown_ = false;
  int notice_for_ = 0;        // rows the notice on screen asks for; 0 when none
  int resize_asked_for_ = 0;  // rows asked of the terminal once
  // Status requests after frames (DSR, CSI 5 n) and their answers, which come once the
  // terminal has read what came before them.
  bool answers_status_ = false;   // the terminal answers them (learnt from its answers)
  bool status_answered_ = false;  // ... an answer has come
  int status_unanswered_ = 0;
  std::chrono::nanoseconds status_asked_{0};
  bool final_frame_ = false;  // the frame at exit, written whatever the terminal's state
  std::string frame_;
  std::vector<std::uint16_t> decoded_;
  std::vector<std::uint16_t> dropped_;  // keys typed while the keyboard is redirected
};

}  // namespace pc
