// A small program that the terminal host's end-to-end test runs in tmux: known cells in known
// colours, the cursor at a known place, the word of each key pressed, an end on Q, a crash
// on K.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launch/launch.h"
#include "pc/machine.h"

namespace {

void put(int row, int column, std::uint8_t ch, std::uint8_t attr) {
  std::uint8_t* cell = pc::machine().video.page(0) + 2 * (row * 80 + column);
  cell[0] = ch;
  cell[1] = attr;
}

void text(int row, int column, const char* s, std::uint8_t attr) {
  for (; *s != '\0'; ++s, ++column) put(row, column, static_cast<std::uint8_t>(*s), attr);
}

void demo() {
  text(0, 0, "TERMINAL HOST", 0x1E);
  for (int c = 0; c < 16; ++c) put(1, c, 0xDB, static_cast<std::uint8_t>(c));
  for (int c = 0; c < 8; ++c) put(2, c, 'o', static_cast<std::uint8_t>(c << 4 | 0x0F));
  for (int b = 0; b < 256; ++b) put(10 + b / 64, b % 64, static_cast<std::uint8_t>(b), 0x07);
  text(24, 0, "BOTTOM", 0x70);
  pc::machine().video.set_cursor(0, {10, 5});
  for (;;) {
    const std::uint16_t k = pc::machine().keyboard.read("the demo's key wait");
    if ((k & 0xFF) == 'q') return;
    if ((k & 0xFF) == 'k') std::abort();
    char shown[16];
    std::snprintf(shown, sizeof shown, "key %04X", k);
    text(4, 0, shown, 0x0A);
  }
}

}  // namespace

int main(int argc, char** argv) {
  launch::Options options;
  options.keep_last_screen = argc > 1 && std::strcmp(argv[1], "--keep") == 0;
  return launch::start(demo, "term_demo", options);
}
