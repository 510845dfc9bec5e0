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
  command_line.operand("DIR", "the folder to list and show files from (the current one)", folder);
  command_line.section(
      "keys",
      "  on the list:  cursor keys, Home, End  move the bar over the names\n"
      "                Enter                   show the file\n"
      "                F1                      paging pause on or off\n"
      "                F2                      delay after each character: 0-6 ms\n"
      "                F3                      80 x 50 mode on or off\n"
      "                F10                     monochrome on or off\n"
      "                Esc                     leave through the closing screen\n"
      "  while drawn:  Esc stops, P holds; the bar at the bottom waits for a key\n"
      "  anywhere:     Ctrl-C ends at once (status 130)");
  if (const auto status = command_line.parse(argc, argv)) return *status;
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot enter %s: %s\n", command_line.program().c_str(),
                 folder.c_str(), std::strerror(errno));
    return 2;
  }
  return pc::boot(viewer::main, command_line.program().c_str(), options);
}
