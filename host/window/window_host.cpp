#include "host/window/window_host.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "host/last_screen.h"
#include "host/window/window_keys.h"
#include "host/window/window_x11.h"
#include "pc/machine.h"
#include "pc/program_exit.h"

namespace host {

using namespace std::chrono_literals;

namespace {

// An event after which what the window shows must be drawn again: it was uncovered or resized,
// or the renderer lost its textures.
bool shown_lost(const SDL_Event& e) {
  if (e.type == SDL_WINDOWEVENT)
    return e.window.event == SDL_WINDOWEVENT_EXPOSED ||
           e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
  return e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET;
}

// With the keyboard redirected its input is looked at this often while the program waits.
constexpr std::chrono::nanoseconds redirected_look = 10ms;

// The picture at its first size: the largest whole multiple of `picture` that `scale` asks
// for, or that fits the screen's usable area.
pc::vga::Size first_window_size(pc::vga::Size picture, int scale) {
  if (scale <= 0) {
    SDL_Rect usable{0, 0, 0, 0};
    scale = 1;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
      scale = std::max(1, std::min(usable.w / picture.width, usable.h / picture.height));
  }
  return {picture.width * scale, picture.height * scale};
}

// The signals that end the program as Ctrl-C does (SIGINT, SIGTERM, SIGHUP), and the one that
// came. SDL turns SIGINT and SIGTERM into a quit event from a handler of its own, which stays
// in charge: ours notes the signal first and hands every one of them on to it.
constexpr std::array<int, 3> ending_signals = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t ending_signal = 0;
void (*sdl_quit_handler)(int) = nullptr;

void on_ending_signal(int sig) {
  if (ending_signal == 0) ending_signal = sig;
  if (sdl_quit_handler != nullptr) sdl_quit_handler(sig == SIGHUP ? SIGTERM : sig);
}

// The value of environment variable `name` fit to be shown in a message (control bytes as ?);
// empty when unset.
std::string shown_env(const char* name) {
  const char* value = std::getenv(name);
  std::string shown = value != nullptr ? value : "";
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

// The displays the environment names that SDL can try: X11's, and Wayland's unless its name is
// a socket in an XDG_RUNTIME_DIR that is not set (`lost_wayland` then says so).
struct NamedDisplays {
  std::string x11, wayland, lost_wayland;
};
NamedDisplays named_displays() {
  NamedDisplays d{shown_env("DISPLAY"), shown_env("WAYLAND_DISPLAY"), {}};
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!d.wayland.empty() && d.wayland[0] != '/' && (runtime == nullptr || *runtime == '\0')) {
    d.lost_wayland =
        "the display WAYLAND_DISPLAY=" + d.wayland + " cannot be found: XDG_RUNTIME_DIR is unset";
    d.wayland.clear();
  }
  return d;
}

// Without SDL_VIDEODRIVER, SDL tries each of its drivers in turn, Wayland's even where none was
// set up (whose library then complains about XDG_RUNTIME_DIR on standard error), and falls
// back to drivers that draw nowhere. The drivers tried are those that the environment names a
// display for; the message says why none could be opened. Empty when SDL may go on.
std::string choose_video_driver() {
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return {};
  const NamedDisplays d = named_displays();
  if (d.x11.empty() && d.wayland.empty()) {
    if (!d.lost_wayland.empty()) return d.lost_wayland;
    return "there is no display to show it on (DISPLAY and WAYLAND_DISPLAY are unset)";
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, d.wayland.empty() ? "x11"
                                    : d.x11.empty()   ? "wayland"
                                                      : "x11,wayland");
  return {};
}

// Why SDL could not start on the displays choose_video_driver() gave it.
std::string display_unreachable(const char* sdl_error) {
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return sdl_error;
  const NamedDisplays d = named_displays();
  const std::string why = " (is its server running, and may this user connect to it?)";
  if (d.wayland.empty()) return "the display DISPLAY=" + d.x11 + " cannot be reached" + why;
  if (d.x11.empty()) return "the display WAYLAND_DISPLAY=" + d.wayland + " cannot be reached" + why;
  return "neither DISPLAY=" + d.x11 + " nor WAYLAND_DISPLAY=" + d.wayland + " can be reached" + why;
}

// Whether `renderer` draws with an OpenGL that the CPU rasterizes (Mesa's llvmpipe, softpipe
// or swrast).
bool software_opengl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  constexpr unsigned int gl_renderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(get_string(gl_renderer));
  if (name == nullptr) return false;
  const std::string_view n(name);
  return n.find("llvmpipe") != n.npos || n.find("softpipe") != n.npos ||
         n.find("Software Rasterizer") != n.npos || n.find("swrast") != n.npos;
}

// Shift, Ctrl, Alt, the GUI keys and the locks, alone: no key a user presses to dismiss.
bool modifier_key(SDL_Keycode k) {
  switch (k) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

}  // namespace

void WindowHost::SdlDestroy::operator()(SDL_Window* w) const {
  SDL_DestroyWindow(w);
}
void WindowHost::SdlDestroy::operator()(SDL_Renderer* r) const {
  SDL_DestroyRenderer(r);
}
void WindowHost::SdlDestroy::operator()(SDL_Texture* t) const {
  SDL_DestroyTexture(t);
}

WindowHost::WindowHost(WindowConfig config) : config_(std::move(config)) {
  if (config_.redirected_fd) redirected_.emplace(*config_.redirected_fd);
  // Nearest-neighbour scaling keeps every VGA pixel a sharp block.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // A window among others: the desktop's compositor stays on for it (SDL's default, for
  // games, turns it off).
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Before SDL opens the display: SDL keeps the handler it finds and puts it back just before it
  // closes the display, when a wakeup it sent to a window already gone can still come back as
  // BadWindow; set after it, ours would be gone by then and Xlib's would end the process.
  let_pass_wakeups_to_gone_windows();
  error_ = choose_video_driver();
  if (!error_.empty()) return;
  // SDL puts its quit handler, which wakes its waits, only where it finds none: on a SIGINT
  // that the shell had ignored (a program started with &), SIGTERM and SIGHUP would then wake
  // nothing. SDL gets SIGINT for the while; catch_ending_signals() ignores it again.
  for (std::size_t i = 0; i < ending_signals.size(); ++i) {
    struct sigaction now {};
    sigaction(ending_signals[i], nullptr, &now);
    ignored_signals_[i] = now.sa_handler == SIG_IGN;
  }
  if (ignored_signals_[0]) std::signal(SIGINT, SIG_DFL);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (ignored_signals_[0]) std::signal(SIGINT, SIG_IGN);
    error_ = display_unreachable(SDL_GetError());
    return;
  }
  sdl_started_ = true;
  catch_ending_signals();
  const pc::vga::Size picture =
      pc::vga::display_size(80 * pc::vga::cell_width(config_.raster), 400, true);
  const pc::vga::Size size = first_window_size(picture, config_.scale);
  // Hidden until its renderer is chosen.
  const auto open = [&] {
    return SDL_CreateWindow(config_.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                            size.width, size.height,
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  };
  window_.reset(open());
  if (window_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (renderer_ && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr &&
      software_opengl(renderer_.get())) {
    // OpenGL drawn by the CPU (a virtual X server, no GPU driver) spends milliseconds of
    // several cores on a frame; SDL's own software renderer, into the window's shared-memory
    // image, a fraction of one.
    renderer_.reset();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_.reset(open());
    if (window_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!window_ || !renderer_) {
    error_ = SDL_GetError();
    return;
  }
  SDL_SetWindowMinimumSize(window_.get(), 160, 120);
  SDL_ShowWindow(window_.get());
  watch_x11_window(window_.get());
  SDL_StartTextInput();
}

WindowHost::~WindowHost() {
  close_window();
  if (sdl_started_) {
    release_ending_signals();
    SDL_Quit();
  }
}

void WindowHost::catch_ending_signals() {
  ending_signal = 0;
  struct sigaction ours {};
  ours.sa_handler = on_ending_signal;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = 0;  // interrupts SDL's wait, which then sends the quit
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // A signal ignored when the program started stays ignored.
  for (std::size_t i = 0; i < ending_signals.size(); ++i) {
    sigaction(ending_signals[i], ignored_signals_[i] ? &ignore : &ours, &previous_handlers_[i]);
    const auto h = previous_handlers_[i].sa_handler;
    if (ending_signals[i] == SIGINT && h != SIG_DFL && h != SIG_IGN) sdl_quit_handler = h;
  }
}

void WindowHost::release_ending_signals() {
  for (std::size_t i = 0; i < ending_signals.size(); ++i)
    sigaction(ending_signals[i], &previous_handlers_[i], nullptr);
  sdl_quit_handler = nullptr;
}

void WindowHost::close_window() {
  // A window destroyed from outside stays watched: SDL's requests on it still fail.
  if (!x11_window_gone()) watch_x11_window(nullptr);
  texture_.reset();
  renderer_.reset();
  window_.reset();
}

std::chrono::nanoseconds WindowHost::now() {
  return std::chrono::steady_clock::now() - start_;
}

void WindowHost::poll_input() {
  const auto t = now();
  if (!pacer_.look_now(t, machine_->keyboard)) return;
  service(t);
}

void WindowHost::service(std::chrono::nanoseconds t) {
  pacer_.looked(t);
  read_events();
  if (redirected_ && !redirected_->ended()) redirected_->poll(machine_->keyboard);
  present(t, false);
}

void WindowHost::read_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (x11_window_gone(e)) break;
    if (shown_lost(e)) {
      redraw_ = true;
      continue;
    }
    switch (e.type) {
      case SDL_QUIT:
        // The window closed (or the window manager asked to quit, or a signal came): the
        // program ends as Ctrl-Break ended it.
        closed_ = true;
        throw pc::ProgramExit{128 +
                              (ending_signal != 0 ? static_cast<int>(ending_signal) : SIGINT)};
      case SDL_KEYDOWN:
        handle_key(e.key);
        break;
      case SDL_TEXTINPUT: {
        std::vector<std::uint16_t> words;
        window_text_words(e.text.text, words);
        for (const std::uint16_t w : words) queue(w);
        break;
      }
      default:
        break;
    }
  }
  if (x11_window_gone()) {
    // Destroyed by another client: ends the program as closing it does.
    closed_ = true;
    throw pc::ProgramExit{128 + SIGINT};
  }
}

void WindowHost::handle_key(const SDL_KeyboardEvent& key) {
  const SDL_Keycode sym = key.keysym.sym;
  const std::uint16_t mod = key.keysym.mod;
  if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT) != 0) {
    if (key.repeat == 0) toggle_full_screen();
    return;
  }
  // Ctrl-C and Ctrl-Break end the program, as in the terminal.
  const bool ctrl_c = (mod & KMOD_ALT) == 0 && key.keysym.scancode == SDL_SCANCODE_C;
  if ((mod & KMOD_CTRL) != 0 && (sym == SDLK_PAUSE || ctrl_c)) {
    closed_ = true;
    throw pc::ProgramExit{128 + SIGINT};
  }
  if (const std::uint16_t w = window_key_word(sym, key.keysym.scancode, mod)) queue(w);
}

void WindowHost::queue(std::uint16_t word) {
  // With the keyboard redirected, what is typed in the window is dropped.
  if (!redirected_) machine_->keyboard.push(word);
}

void WindowHost::toggle_full_screen() {
  const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw_ = true;
}

void WindowHost::sleep(std::optional<std::chrono::nanoseconds> until) {
  if (redirected_ && !redirected_->ended()) {
    const auto look = now() + redirected_look;
    until = until ? std::min(*until, look) : look;
  }
  if (!until) {
    SDL_WaitEvent(nullptr);
    return;
  }
  const auto left = *until - now();
  if (left <= 0ns) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left);
  // Whole milliseconds waiting for events, the rest (under a millisecond) slept.
  if (ms.count() > 0 && SDL_WaitEventTimeout(nullptr, static_cast<int>(ms.count())) != 0) return;
  const auto rest = *until - now();
  if (rest > 0ns) std::this_thread::sleep_for(rest);
}

std::optional<std::chrono::nanoseconds> WindowHost::next_change(std::chrono::nanoseconds t) const {
  return picture_.next_change(machine_->video, t);
}

void WindowHost::present(std::chrono::nanoseconds t, bool forced) {
  if (!ok()) return;
  switch (picture_.present(machine_->video, t, forced, redraw_)) {
    case PicturePresenter::Shown::nothing:
      return;
    case PicturePresenter::Shown::again:
      break;
    case PicturePresenter::Shown::new_picture: {
      const pc::vga::Size size = picture_.size();
      if (!texture_ || size.width != texture_size_.width || size.height != texture_size_.height) {
        texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, size.width, size.height));
        texture_size_ = size;
      }
      if (texture_)
        SDL_UpdateTexture(texture_.get(), nullptr, picture_.pixels().data(),
                          size.width * static_cast<int>(sizeof(std::uint32_t)));
      break;
    }
  }
  draw();
}

void WindowHost::draw() {
  redraw_ = false;
  int width = 0;
  int height = 0;
  SDL_Renderer* r = renderer_.get();
  SDL_GetRendererOutputSize(r, &width, &height);
  const Placement at = place_picture(texture_size_, {width, height});
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  if (texture_) {
    const SDL_Rect dst{at.x, at.y, at.width, at.height};
    SDL_RenderCopy(r, texture_.get(), nullptr, &dst);
  }
  SDL_RenderPresent(r);
  ++frames_presented_;
}

bool WindowHost::input_ended() const {
  return redirected_ && redirected_->ended();
}

void WindowHost::hold_last_screen() {
  // Keys and clicks that came before the end were meant for the program.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  present(now(), true);
  for (;;) {
    sleep(next_change(now()));
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
      if (x11_window_gone(e)) return;
      if (shown_lost(e)) {
        redraw_ = true;
        continue;
      }
      switch (e.type) {
        case SDL_QUIT:  // closed, or a signal came
        case SDL_MOUSEBUTTONDOWN:
          return;
        case SDL_KEYDOWN: {
          const SDL_Keysym k = e.key.keysym;
          const bool alt_enter =
              (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT) != 0;
          if (alt_enter) {
            if (e.key.repeat == 0) toggle_full_screen();
          } else if (e.key.repeat == 0 && !modifier_key(k.sym)) {
            return;
          }
          break;
        }
        default:
          break;
      }
    }
    if (x11_window_gone()) return;
    present(now(), false);
  }
}

void WindowHost::finish(int /*status*/) {
  // The program's last screen stays in view until the user has seen it, as it stayed on the
  // DOS screen; not for a window already closed, nor for a run whose keys come from a file
  // (a batch, with no one to dismiss it).
  if (machine_ != nullptr && ok() && !closed_ && !redirected_) hold_last_screen();
  close_window();
  if (machine_ == nullptr) return;
  const pc::Video& v = machine_->video;
  if (!config_.keep_last_screen || closed_ || !config_.terminal_fd || !v.text_mode()) return;
  // The program's closing screen goes onto the terminal it was started from, as it stayed in
  // view on DOS.
  const std::string bytes = print_last_screen(v, color_mode_from_env(process_env()));
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t w = ::write(*config_.terminal_fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    left -= static_cast<std::size_t>(w);
  }
}

}  // namespace host
