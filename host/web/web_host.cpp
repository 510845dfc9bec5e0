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
// Gives the browser its turn and comes back as soon as it has had it.
void zulk_web_yield();
}

namespace host {

using namespace std::chrono_literals;

namespace {

// A program that computes without waiting still lets the page paint and take keys this
// often.
constexpr std::chrono::nanoseconds busy_turn = 25ms;
// The longest sleep while the program waits for a key: keys are looked at this often.
constexpr int key_wait_ms = 5;

// A palette colour (0x00RRGGBB) as the canvas's RGBA bytes in memory.
std::uint32_t canvas_colour(std::uint32_t rgb) {
  const std::uint32_t r = rgb >> 16 & 0xFF;
  const std::uint32_t g = rgb >> 8 & 0xFF;
  const std::uint32_t b = rgb & 0xFF;
  return 0xFF000000u | b << 16 | g << 8 | r;
}

// The frame stretched to `size`, its 4:3 display size: each picture row and column takes the
// frame's pixel it falls on, as the window host draws it.
void stretch(const vga::Frame& frame, vga::Size size, std::vector<std::uint32_t>& out) {
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = canvas_colour(vga_palette[i]);
  out.resize(static_cast<std::size_t>(size.width) * size.height);
  std::vector<int> source_x(static_cast<std::size_t>(size.width));
  for (int x = 0; x < size.width; ++x) source_x[x] = x * frame.width / size.width;
  int previous = -1;
  for (int y = 0; y < size.height; ++y) {
    const int source_y = y * frame.height / size.height;
    std::uint32_t* dst = out.data() + static_cast<std::size_t>(y) * size.width;
    if (source_y == previous) {  // a line drawn twice: copy the one above
      std::copy_n(dst - size.width, size.width, dst);
      continue;
    }
    previous = source_y;
    const std::uint8_t* src =
        frame.pixels.data() + static_cast<std::size_t>(source_y) * frame.width;
    for (int x = 0; x < size.width; ++x) dst[x] = colours[src[source_x[x]] & 0x0F];
  }
}

}  // namespace

WebHost::WebHost() : start_ms_(emscripten_get_now()) {}

void WebHost::started(Machine& machine) {
  machine_ = &machine;
}

std::chrono::nanoseconds WebHost::now() {
  return std::chrono::nanoseconds(
      static_cast<std::int64_t>((emscripten_get_now() - start_ms_) * 1e6));
}

void WebHost::yield(int ms) {
  if (ms <= 0)
    zulk_web_yield();
  else
    emscripten_sleep(static_cast<unsigned>(ms));
  last_yield_ = now();
}

void WebHost::poll_input() {
  const auto t = now();
  if (!pacer_.look_now(t, machine_->keyboard)) return;
  service(t);
  if (t - last_yield_ >= busy_turn) {
    present(t, true);
    yield(0);
    read_keys();
  }
}

void WebHost::service(std::chrono::nanoseconds t) {
  pacer_.looked(t);
  read_keys();
  present(t, false);
}

void WebHost::read_keys() {
  char code[32];
  char key[16];
  while (const int mods = zulk_web_next_key(code, sizeof code, key, sizeof key)) {
    if (const std::uint16_t w = web_key_word(code, key, static_cast<unsigned>(mods - 1)))
      machine_->keyboard.push(w);
  }
}

std::uint64_t WebHost::phase(std::chrono::nanoseconds t) const {
  return vga::blink_phase(machine_->video, shown_.blinking_cells(), raster_.ice, t);
}

std::chrono::nanoseconds WebHost::next_change(std::chrono::nanoseconds t) const {
  auto next = std::chrono::nanoseconds::max();
  if (held_back_) next = last_present_ + vga::frame_interval;
  if (phase(t) != 0) next = std::min(next, vga::next_blink_step(t));
  return next;
}

void WebHost::present(std::chrono::nanoseconds t, bool forced) {
  const std::uint64_t phase_now = phase(t);
  if (!shown_.differs(machine_->video, phase_now)) {
    held_back_ = false;
    return;
  }
  if (!forced && t - last_present_ < vga::frame_interval) {
    held_back_ = true;
    return;
  }
  held_back_ = false;
  last_present_ = t;
  shown_.take(machine_->video, phase_now);
  const Video& v = machine_->video;
  vga::rasterize(v, raster_, vga::frame_at(t), frame_);
  const vga::Size size = vga::display_size(frame_.width, frame_.height, true);
  stretch(frame_, size, rgba_);
  const bool text = v.text_mode();
  zulk_web_present(rgba_.data(), size.width, size.height, text ? shown_.cells().data() : nullptr,
                   text ? v.rows() : 0, text ? v.columns() : 0);
}

void WebHost::wait_until(std::chrono::nanoseconds t) {
  for (;;) {
    const auto n = now();
    service(n);
    if (n >= t) {
      if (n - last_yield_ >= busy_turn) {
        present(n, true);
        yield(0);
      }
      return;
    }
    const auto until = std::min(t, next_change(n));
    const auto left = until - n;
    if (left >= 2ms) {
      // The browser's timers fire late rather than early: wake a millisecond before.
      present(n, true);
      yield(static_cast<int>((left - 1ms) / 1ms));
    } else if (n - last_yield_ >= busy_turn) {
      present(n, true);
      yield(0);
    }
    // Under 2 ms left: the rest is spent here, as a timer could not end it in time.
  }
}

void WebHost::wait_for_key(std::string_view /*where*/) {
  Keyboard& keyboard = machine_->keyboard;
  present(now(), true);
  for (;;) {
    if (keyboard.queued() > 0) return;
    const auto n = now();
    const auto change = next_change(n);
    int ms = key_wait_ms;
    if (change != std::chrono::nanoseconds::max())
      ms = std::clamp(static_cast<int>((change - n) / 1ms), 0, key_wait_ms);
    yield(ms);
    service(now());
  }
}

void WebHost::finish(int /*status*/) {
  if (machine_ != nullptr) present(now(), true);
}

}  // namespace host
