// The viewer's entry: reads the command line and runs the program on the PC that fits how it
// was started. The program ends on a screen of its own (the closing screen, or the no-files
// message), which stays in view after it.
#include "pc/host/boot.h"
#include "pc/host/command_line.h"
#include "viewer.h"

int main(int argc, char** argv) {
  pc::CommandLine command_line("viewer",
                               "Lists the *.ANS files of the current folder and shows them.");
  if (const auto status = command_line.parse(argc, argv)) return *status;
  return pc::boot(viewer::main, "viewer", {.keep_last_screen = true});
}
