// viewershot: runs the viewer on the headless PC in a folder and writes its title screen, as
// the user first sees it with that folder's list, and its closing screen as PNGs.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ansishot/png_writer.h"
#include "dos/program.h"
#include "host/headless.h"
#include "pc/machine.h"
#include "viewer/viewer.h"

namespace {

constexpr std::uint16_t key_esc = 0x011B;

ansishot::Picture screen() {
  const pc::Video& video = pc::machine().video;
  ansishot::Picture picture;
  picture.char_height = video.char_height();
  const std::uint8_t* page = video.page(0);
  picture.cells.assign(page, page + video.rows() * ansishot::row_bytes);
  return picture;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "viewershot: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: viewershot DIR TITLE.png CLOSING.png\n", stderr);
    return 2;
  }
  // The outputs are named from where the tool was started, before it moves into DIR.
  const std::string title_png = std::filesystem::absolute(argv[2]).string();
  const std::string closing_png = std::filesystem::absolute(argv[3]).string();
  if (::chdir(argv[1]) != 0) return fail(std::string(argv[1]) + ": " + std::strerror(errno));

  ansishot::Picture title;
  host::HeadlessHost host;
  host.on_wait = [&] {
    if (title.cells.empty()) {
      title = screen();
      host.press(key_esc);
    }
  };
  if (const int status = dos::run(viewer::main, host, "viewer"); status != 0 || title.cells.empty())
    return fail("the viewer did not reach its title screen");
  std::string error;
  if (!ansishot::write_png(title, title_png, error)) return fail(error);
  if (!ansishot::write_png(screen(), closing_png, error)) return fail(error);
  return 0;
}
