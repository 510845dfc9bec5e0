// The window host on SDL's offscreen driver (no display needed): frames only when something
// changed, at most 70 a second, the cursor's blink at the VGA's rate, and its events as keys
// and as the program's end.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "dos/program.h"
#include "host/window/window_host.h"
#include "pc/machine.h"

namespace {

using namespace std::chrono_literals;

class OffscreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    open();
    // Nothing blinks: the cursor hidden, the screen blank.
    pc::machine().video.set_cursor_shape({0x20, 0});
  }
  void TearDown() override { host_.reset(); }

  // Lets `d` of real time pass as a program's delay does.
  void pass(std::chrono::nanoseconds d) { host_->wait_until(host_->now() + d); }

  void push(const SDL_Event& e) {
    SDL_Event copy = e;
    ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
  }

  void open() {
    host::WindowConfig config;
    config.title = "test";
    config.scale = 1;
    host_ = std::make_unique<host::WindowHost>(config);
    if (!host_->ok()) GTEST_SKIP() << "no offscreen window: " << host_->error();
    pc::machine().boot(*host_);
  }

  host::WindowHost& host() { return *host_; }
  std::unique_ptr<host::WindowHost> host_;
};

TEST_F(OffscreenWindow, AStillScreenIsDrawnOnce) {
  pass(50ms);
  const auto drawn = host().frames_presented();
  EXPECT_EQ(drawn, 1u);
  pass(400ms);
  EXPECT_EQ(host().frames_presented(), drawn);
}

TEST_F(OffscreenWindow, ChangesAreDrawnAtMost70TimesASecond) {
  std::uint8_t* page = pc::machine().video.visible_page();
  const auto start = host().now();
  const auto before = host().frames_presented();
  for (int i = 0; host().now() - start < 500ms; ++i) {
    page[0] = static_cast<std::uint8_t>('A' + i % 26);
    host().poll_input();
  }
  const auto drawn = host().frames_presented() - before;
  EXPECT_GE(drawn, 10u);
  EXPECT_LE(drawn, 36u);  // 70 a second, and one at the start
}

TEST_F(OffscreenWindow, AShownCursorBlinksAtTheVgaRate) {
  pc::machine().video.set_cursor_shape({6, 7});
  pass(50ms);
  const auto before = host().frames_presented();
  pass(1s);
  // 16 VGA frames a cycle: on and off 70 / 8 times a second.
  const auto drawn = host().frames_presented() - before;
  EXPECT_GE(drawn, 7u);
  EXPECT_LE(drawn, 10u);
}

TEST_F(OffscreenWindow, KeyEventsAndTypedTextBecomeKeyWords) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.sym = SDLK_F3;
  down.key.keysym.scancode = SDL_SCANCODE_F3;
  push(down);
  down.key.keysym.sym = SDLK_a;
  down.key.keysym.scancode = SDL_SCANCODE_A;
  down.key.keysym.mod = KMOD_LSHIFT;
  push(down);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "\xC3\xA9");  // é
  push(text);
  host().poll_input();
  pc::Keyboard& keyboard = pc::machine().keyboard;
  ASSERT_EQ(keyboard.queued(), 3u);
  EXPECT_EQ(keyboard.read("test"), 0x3D00);
  EXPECT_EQ(keyboard.read("test"), 0x1E41);
  EXPECT_EQ(keyboard.read("test"), 0x0082);
}

// What the window sends when the user closes it, and Ctrl-C typed in it.
TEST_F(OffscreenWindow, ClosingOrCtrlCEndsTheProgramWith130) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event ctrl_c{};
  ctrl_c.type = SDL_KEYDOWN;
  ctrl_c.key.keysym.sym = SDLK_c;
  ctrl_c.key.keysym.scancode = SDL_SCANCODE_C;
  ctrl_c.key.keysym.mod = KMOD_LCTRL;
  for (const SDL_Event& e : {quit, ctrl_c}) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    push(e);
    std::this_thread::sleep_for(2ms);  // the host looks at its events about once a millisecond
    try {
      host().poll_input();
      ADD_FAILURE() << "event " << e.type << " did not end the program";
    } catch (const pc::ProgramExit& exit) {
      EXPECT_EQ(exit.status, 130) << "event " << e.type;
    }
  }
}

// A program that has ended leaves its last screen in the window until a key (not a modifier
// alone, not a key's repeat, not one typed before the end), a click or the window's close.
TEST_F(OffscreenWindow, TheLastScreenStaysUntilAKeyAClickOrTheClose) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_SPACE;
  key.key.keysym.scancode = SDL_SCANCODE_SPACE;
  SDL_Event shift = key;
  shift.key.keysym.sym = SDLK_LSHIFT;
  shift.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
  SDL_Event repeat = key;
  repeat.key.repeat = 1;
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  for (const SDL_Event& e : {key, click, quit}) {
    if (!host_) open();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    push(key);  // typed ahead, while the program ran
    std::atomic<bool> dismissed{false};
    std::thread user([&] {
      std::this_thread::sleep_for(30ms);
      for (SDL_Event ignored : {shift, repeat}) SDL_PushEvent(&ignored);
      std::this_thread::sleep_for(30ms);
      dismissed = true;
      SDL_Event copy = e;
      SDL_PushEvent(&copy);
    });
    host().finish(0);
    EXPECT_TRUE(dismissed) << "event " << e.type << ": the window closed before it";
    user.join();
    host_.reset();
  }
}

// The displays the environment names, none reachable here: the message names them, and no
// library of a display that was not named says a word on standard error.
TEST(WindowWithoutADisplay, SaysWhichDisplayCannotBeReached) {
  const struct {
    const char* display;
    const char* wayland;
    const char* runtime;
    const char* want;
  } cases[] = {
      {nullptr, nullptr, nullptr, "DISPLAY and WAYLAND_DISPLAY are unset"},
      {":65000", nullptr, nullptr, "the display DISPLAY=:65000 cannot be reached"},
      {nullptr, "zulk-none", nullptr,
       "WAYLAND_DISPLAY=zulk-none cannot be found: XDG_RUNTIME_DIR is unset"},
      {nullptr, "zulk-none", "/nonexistent", "WAYLAND_DISPLAY=zulk-none cannot be reached"},
      {":65000", "zulk-none", nullptr, "the display DISPLAY=:65000 cannot be reached"},
      {":65000", "zulk-none", "/nonexistent",
       "neither DISPLAY=:65000 nor WAYLAND_DISPLAY=zulk-none can be reached"},
      {"\x1b]0;x\a", nullptr, nullptr, "DISPLAY=?]0;x? cannot be reached"},
  };
  const auto set = [](const char* name, const char* value) {
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  };
  ::unsetenv("SDL_VIDEODRIVER");
  for (const auto& c : cases) {
    set("DISPLAY", c.display);
    set("WAYLAND_DISPLAY", c.wayland);
    set("XDG_RUNTIME_DIR", c.runtime);
    testing::internal::CaptureStderr();
    std::string error;
    {
      host::WindowHost host(host::WindowConfig{});
      EXPECT_FALSE(host.ok());
      error = host.error();
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find(c.want), std::string::npos) << error;
    EXPECT_EQ(printed, "") << c.want;
  }
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) ::unsetenv(name);
}

}  // namespace
