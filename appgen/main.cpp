// The generator's entry: reads the command line and runs the program on the PC that fits how
// it was started, or in a window of its own.
#include "appgen/appgen.h"
#include "launch/command_line.h"
#include "launch/launch.h"

int main(int argc, char** argv) {
  launch::Options options;
  launch::CommandLine command_line(
      "appgen",
      "Takes an application to the ZULK group and writes it as an ANSI file.\n"
      "Standard input not a terminal is the keyboard: a key to end the title, then the eleven\n"
      "answers and the file name a line each, and y if that file exists.");
  command_line.flag("window", "show the PC's screen in a window of its own", options.window);
  command_line.flag("pixels", "text in the VGA's pixels where the terminal shows pixels",
                    options.pixels);
  command_line.section("keys",
                       "  the title and the advertisement end on any key\n"
                       "  in the form:  type an answer, Backspace takes back a character,\n"
                       "                Enter ends the answer\n"
                       "  overwrite?:   y saves over the file, any other key asks another name\n"
                       "  anywhere:     Ctrl-C ends at once (status 130)");
  if (const auto status = command_line.parse(argc, argv)) return *status;
  return launch::start(appgen::main, command_line.program().c_str(), options);
}
