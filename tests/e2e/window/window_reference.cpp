// window_reference: the pictures the window should show at a program's wait, made on the
// headless PC with the window's own rasterizer settings and 4:3 stretch.
//
// Usage: window_reference [--polls] [--end] viewer|appgen DIR OUT [KEY ...]
// Runs the program in DIR; each time it waits for a key, or polls for one with the display
// unchanged since it last polled (with --polls: each time it has polled a while), the next
// KEY (a key word in hex) is pressed; at the wait after the last (with --end: once the program
// has ended, its last screen), the display is written as OUT.0.ppm .. OUT.3.ppm at the four
// blink and cursor phases of the VGA (cursor and blinking characters shown, cursor hidden,
// characters hidden, both hidden), and the program ends.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "appgen/appgen.h"
#include "dos/program.h"
#include "host/headless.h"
#include "host/window/window_host.h"
#include "host/window/window_picture.h"
#include "pc/machine.h"
#include "pc/vga_raster.h"
#include "viewer/viewer.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "window_reference: %s\n", message.c_str());
  return 1;
}

bool write_ppm(const std::string& path, int phase_frame) {
  const pc::vga::RasterOptions options = host::WindowConfig{}.raster;
  pc::vga::Frame frame;
  pc::vga::rasterize(pc::machine().video, options, static_cast<std::uint64_t>(phase_frame), frame);
  const pc::vga::Size size = pc::vga::display_size(frame.width, frame.height, true);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * size.height);
  host::stretch_frame(frame, size, pixels, size.width);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", size.width, size.height);
  std::vector<unsigned char> rgb;
  rgb.reserve(pixels.size() * 3);
  for (const std::uint32_t p : pixels) {
    rgb.push_back(static_cast<unsigned char>(p >> 16));
    rgb.push_back(static_cast<unsigned char>(p >> 8));
    rgb.push_back(static_cast<unsigned char>(p));
  }
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  return std::fclose(f) == 0 && ok;
}

// What the display shows, to tell a still one from a moving one.
std::string display() {
  const pc::Video& v = pc::machine().video;
  std::string shown(1, static_cast<char>(v.mode()));
  if (!v.text_mode()) return shown + std::to_string(v.framebuffer_generation());
  const auto* page = reinterpret_cast<const char*>(v.page(v.active_page()));
  const pc::CursorPos cursor = v.cursor(v.active_page());
  return shown + std::string(page, static_cast<std::size_t>(v.rows() * v.columns() * 2)) +
         static_cast<char>(cursor.row) + static_cast<char>(cursor.column);
}

}  // namespace

// The headless PC, telling its hook whether the program waits for a key or only polls.
class Host : public host::HeadlessHost {
 public:
  void wait_for_key(std::string_view where) override {
    waiting = true;
    host::HeadlessHost::wait_for_key(where);
    waiting = false;
  }
  bool waiting = false;
};

int main(int argc, char** argv) {
  const auto option = [&](std::string_view name) {
    const bool given = argc > 1 && argv[1] == name;
    if (given) {
      --argc;
      ++argv;
    }
    return given;
  };
  const bool polls = option("--polls");
  const bool at_end = option("--end");
  if (argc < 4) {
    std::fputs("usage: window_reference [--polls] [--end] viewer|appgen DIR OUT [KEY ...]\n",
               stderr);
    return 2;
  }
  const std::string program = argv[1];
  void (*entry)() = program == "viewer"   ? viewer::main
                    : program == "appgen" ? appgen::main
                                          : nullptr;
  if (entry == nullptr) return fail("no program " + program);
  std::vector<std::uint16_t> keys;
  for (int i = 4; i < argc; ++i)
    keys.push_back(static_cast<std::uint16_t>(std::strtoul(argv[i], nullptr, 16)));
  const std::string out = std::filesystem::absolute(argv[3]).string();
  if (::chdir(argv[2]) != 0) return fail(std::string(argv[2]) + ": " + std::strerror(errno));

  Host host;
  std::string last_display;
  std::size_t next = 0;
  bool written = false;
  const auto write_phases = [&] {
    // Phases: frame 0 shows both, 8 hides the cursor, 16 hides blinking characters, 24 both.
    for (int phase = 0; phase < 4; ++phase)
      if (!write_ppm(out + "." + std::to_string(phase) + ".ppm", phase * 8)) return false;
    return true;
  };
  host.on_wait = [&] {
    // A program that polls while its display moves (an effect, a drawing that Esc stops) is
    // not waiting yet; one that polls on a still display (the pause bar) is.
    const std::string now = display();
    const bool settled = host.waiting || polls || now == last_display;
    last_display = now;
    if (!settled) return;
    if (next < keys.size()) {
      host.press(keys[next++]);
      return;
    }
    if (at_end) return;
    if (!write_phases()) dos::exit(1);
    written = true;
    dos::exit(0);
  };
  dos::run(entry, host, program.c_str());
  if (next < keys.size()) return fail("the program ended before its last key was pressed");
  if (at_end) {
    if (!write_phases()) return fail("cannot write " + out);
    return 0;
  }
  return written ? 0 : fail("the program ended before its last key was pressed");
}
