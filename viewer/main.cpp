// The viewer's entry: reads the command line and runs the program on the PC that fits how it
// was started, or in a window of its own. The program ends on a screen of its own (the closing
// screen, or the no-files message), which stays in view after it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "boot/boot.h"
#include "boot/command_line.h"
#include "viewer.h"

int main(int argc, char** argv) {
  pc::BootOptions options{.keep_last_screen = true};
  std::string folder;
  pc::CommandLine command_line("viewer", "Lists the *.ANS files of a folder and shows them.");
  command_line.flag("window", "show the PC's screen in a window of its own", options.window);
  command_line.flag("pixels", "text in the VGA's pixels where the terminal shows pixels",
                    options.pixels);
  command_line.operand("DIR", "the folder to list and show files from (the current one)", folder);
  if (const auto status = command_line.parse(argc, argv)) return *status;
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "viewer: cannot enter %s: %s\n", folder.c_str(), std::strerror(errno));
    return 2;
  }
  return pc::boot(viewer::main, "viewer", options);
}
