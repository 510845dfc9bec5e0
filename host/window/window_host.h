// The window host: the PC's display in a window of its own, pixel for pixel as the VGA drew
// it, and the window's keys as the keyboard.
#pragma once

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/look_pacer.h"
#include "host/picture.h"
#include "host/redirected_input.h"
#include "host/served_host.h"
#include "host/window/window_picture.h"
#include "pc/vga_raster.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_KeyboardEvent;

namespace host {

struct WindowConfig {
  std::string title;  // the title bar: the program's name
  // Standard input that is no terminal: the keyboard reads it instead (keys pressed in the
  // window are then dropped).
  std::optional<int> redirected_fd;
  // The terminal the program was started from, where the last text screen is printed once the
  // program ends (the viewer's closing screen); none: nowhere.
  std::optional<int> terminal_fd;
  bool keep_last_screen = false;
  // The window's first size as a multiple of the picture; 0: the largest that fits the screen.
  int scale = 0;
  pc::vga::RasterOptions raster{.nine_dot = true, .ice = false};
};

class WindowHost : public ServedHost {
 public:
  // Opens the window; error() says why when it could not be opened.
  explicit WindowHost(WindowConfig config);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  bool ok() const { return window_ && renderer_; }
  const std::string& error() const { return error_; }

  // Host
  void started(pc::Machine& machine) override { machine_ = &machine; }
  void poll_input() override;
  bool input_redirected() const override { return redirected_.has_value(); }
  bool input_ended() const override;
  std::chrono::nanoseconds now() override;
  void finish(int status) override;

  // Frames rasterized and shown so far (benchmarks).
  std::uint64_t frames_presented() const { return frames_presented_; }

 private:
  // ServedHost
  void service(std::chrono::nanoseconds t) override;
  // When the picture next changes by itself (a blink or cursor phase, a held-back frame).
  std::optional<std::chrono::nanoseconds> next_change(std::chrono::nanoseconds t) const override;
  void sleep(std::optional<std::chrono::nanoseconds> until) override;  // until an event
  void present(std::chrono::nanoseconds t, bool forced) override;

  void read_events();
  void handle_key(const SDL_KeyboardEvent& key);
  void queue(std::uint16_t word);
  void draw();
  void toggle_full_screen();
  // Shows the last screen until a key, a click, the window's close or an ending signal.
  void hold_last_screen();
  void close_window();
  void catch_ending_signals();
  void release_ending_signals();

  WindowConfig config_;
  std::string error_;
  bool sdl_started_ = false;
  std::array<struct sigaction, 3> previous_handlers_{};
  std::array<bool, 3> ignored_signals_{};  // SIG_IGN when the program started
  struct SdlDestroy {
    void operator()(SDL_Window* w) const;
    void operator()(SDL_Renderer* r) const;
    void operator()(SDL_Texture* t) const;
  };
  // Destroyed texture first, window last; all of them before SDL ends (the destructor).
  std::unique_ptr<SDL_Window, SdlDestroy> window_;
  std::unique_ptr<SDL_Renderer, SdlDestroy> renderer_;
  std::unique_ptr<SDL_Texture, SdlDestroy> texture_;
  pc::vga::Size texture_size_{0, 0};
  std::optional<RedirectedInput> redirected_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

  LookPacer pacer_;

  PicturePresenter picture_{config_.raster, PixelOrder::xrgb};
  bool redraw_ = true;   // the window needs the picture again (exposed, resized)
  bool closed_ = false;  // the window was closed: no closing screen
  std::uint64_t frames_presented_ = 0;
};

}  // namespace host
