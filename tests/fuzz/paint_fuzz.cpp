// The renderer on a file holding the fuzz input, on the headless PC. Whatever the bytes, it
// returns, gives back the memory it took, and changes no byte of the machine's memory outside
// the first 8000 bytes of page 0 but page 0's cursor (ESC[2J homes it).
//
// The first byte chooses the options: bit 0 the 80 × 50 mode, bit 1 monochrome, bit 2 the
// paging pause (its bar is answered at once). The rest is the file.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos/files.h"
#include "dos/heap.h"
#include "dos/program.h"
#include "host/headless.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "viewer/viewer.h"

namespace {

std::string art_dir;
std::string art_file;

void remove_art() {
  std::remove(art_file.c_str());
  ::rmdir(art_dir.c_str());
}

// The file the input is written to, in a folder of this run's own, removed at exit.
const std::string& art_path() {
  if (art_file.empty()) {
    char dir[] = "/tmp/paint_fuzz_XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    art_dir = dir;
    art_file = art_dir + "/FUZZ.ANS";
    std::atexit(remove_art);
  }
  return art_file;
}

void write_art(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(art_path().c_str(), "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
}

[[noreturn]] void fail(const char* what, std::uint32_t address) {
  std::fprintf(stderr, "paint_fuzz: %s (address %05X)\n", what, address);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  write_art(data + 1, size - 1);

  host::HeadlessHost host;
  host.on_wait = [&host] { host.press(pc::key::space); };
  pc::Machine& m = pc::machine();
  dos::start(host);
  viewer::msdelay = 0;
  viewer::status = 0;
  viewer::botline = 24;
  viewer::curattr = 7;
  if ((options & 1) != 0) {
    m.video.set_mode(pc::mode_text80x50);
    viewer::botline = 49;
  }
  if ((options & 2) != 0) viewer::status |= viewer::opt_monoc;
  if ((options & 4) != 0) viewer::status |= viewer::opt_pause;

  static std::vector<std::uint8_t> before(pc::memory_size);
  std::memcpy(before.data(), m.memory.data(), pc::memory_size);

  const int f = dos::open_read(art_path().c_str());
  if (f <= 0) fail("the file did not open", 0);
  viewer::paint(f);
  dos::close(f);

  // Everything but the renderer's region and the cursor bytes, compared range by range.
  const std::uint32_t cursor = pc::linear(0x40, 0x50);
  const std::uint32_t page0 = pc::linear(0xB800, 0);
  const std::uint32_t kept[][2] = {
      {0, cursor}, {cursor + 2, page0}, {page0 + 8000, pc::memory_size}};
  const std::uint8_t* after = m.memory.data();
  for (const auto& range : kept) {
    if (std::memcmp(after + range[0], before.data() + range[0], range[1] - range[0]) == 0) continue;
    std::uint32_t a = range[0];
    while (after[a] == before[a]) ++a;
    fail("a byte outside the renderer's region changed", a);
  }
  if (dos::heap().blocks() != 0) fail("the pause's row copy was not given back", 0);
  if (viewer::curattr != 7) fail("curattr is not 7 after the rendering", 0);
  return 0;
}
