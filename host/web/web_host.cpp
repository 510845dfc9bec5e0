#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>

#include "host/web/web_keys.h"
#include "pc/machine.h"
#include "pc/video.h"

// The page's side (web_glue.js).
extern "C" {
// The next key event the page queued: its code and key as text, and its modifiers plus one;
// 0 when none is queued.
int zulk_web_next_key(char* code, int code_size, char* key, int key_size);
// Puts `width` × `height` RGBA pixels on the canvas; `cells` is the text page shown (none in
// graphics mode), `rows` × `columns` cells of character and attribute.
void zulk_web_present(const std::uint32_t* rgba, int width, int height, const std::uint8_t* cells,
                      int rows, int columns);
// Gives the browser its turn and comes back after `ms` milliseconds or as soon as a key is
// queued, whichever is first; `ms` 0: as soon as the browser has had its turn; below 0: when a
// key is queued.
void zulk_web_sleep(int ms);
}

namespace host {

using namespace std::chrono_literals;

namespace {

// A program that computes without waiting still lets the page paint and take keys this
// often.
constexpr std::chrono::nanoseconds busy_turn = 25ms;

}  // namespace

WebHost::WebHost() : start_ms_(emscripten_get_now()) {}

std::chrono::nanoseconds WebHost::now() {
  return std::chrono::nanoseconds(
      static_cast<std::int64_t>((emscripten_get_now() - start_ms_) * 1e6));
}

void WebHost::yield(std::chrono::nanoseconds t, int ms) {
  // The browser shows the canvas only when it has its turn: the picture is made just before.
  present(t, true);
  zulk_web_sleep(ms);
  last_yield_ = now();
}

void WebHost::poll_input() {
  const auto t = now();
  if (pacer_.look_now(t, machine_->keyboard)) service(t);
}

void WebHost::service(std::chrono::nanoseconds t) {
  pacer_.looked(t);
  read_keys();
  if (t - last_yield_ >= busy_turn) {
    yield(t, 0);
    read_keys();
  }
}

void WebHost::read_keys() {
  char code[32];
  char key[16];
  while (const int mods = zulk_web_next_key(code, sizeof code, key, sizeof key)) {
    if (const std::uint16_t w = web_key_word(code, key, static_cast<unsigned>(mods - 1)))
      machine_->keyboard.push(w);
  }
}

std::optional<std::chrono::nanoseconds> WebHost::next_change(std::chrono::nanoseconds t) const {
  return picture_.next_change(machine_->video, t);
}

void WebHost::sleep(std::optional<std::chrono::nanoseconds> until) {
  const auto n = now();
  if (!until) {
    yield(n, -1);
    return;
  }
  const auto left = *until - n;
  if (left >= 2ms) {
    // The browser's timers fire late rather than early: wake a millisecond before.
    yield(n, static_cast<int>((left - 1ms) / 1ms));
  } else if (n - last_yield_ >= busy_turn) {
    yield(n, 0);
  }
  // Under 2 ms left: the rest is spent in the caller's loop, as a timer could not end it in
  // time.
}

void WebHost::present(std::chrono::nanoseconds t, bool forced) {
  if (picture_.present(machine_->video, t, forced) != PicturePresenter::Shown::new_picture) return;
  const pc::Video& v = machine_->video;
  const pc::vga::Size size = picture_.size();
  const bool text = v.text_mode();
  zulk_web_present(picture_.pixels().data(), size.width, size.height,
                   text ? picture_.shown().cells().data() : nullptr, text ? v.rows() : 0,
                   text ? v.columns() : 0);
}

void WebHost::finish(int /*status*/) {
  if (machine_ != nullptr) present(now(), true);
}

}  // namespace host
