// The viewer's entry: reads the command line and runs the program on the PC that fits how it
// was started, or in a window of its own. The program ends on a screen of its own (the closing
// screen, or the no-files message), which stays in view after it.
#include <cstdio>
#include <string>

#include "dos/names.h"
#include "dos/pack.h"
#include "launch/command_line.h"
#include "launch/launch.h"
#include "launch/operand.h"
#include "pc/keys.h"
#include "viewer.h"

namespace {

// The keys that take the list's bar from the first name to the one at `index` of `count`, then
// show it: Down from the top, or End and Up from the bottom where that is shorter.
std::vector<std::uint16_t> keys_to_show(std::size_t index, std::size_t count) {
  std::vector<std::uint16_t> keys;
  if (index <= count - 1 - index + 1) {
    keys.assign(index, pc::key::down);
  } else {
    keys.push_back(pc::key::end);
    keys.insert(keys.end(), count - 1 - index, pc::key::up);
  }
  keys.push_back(pc::key::enter);
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  launch::Options options;
  options.keep_last_screen = true;
  std::string place;
  launch::CommandLine command_line(
      "viewer",
      "Lists the *.ANS files of a folder and shows them. PLACE may be a folder, a ZIP pack (its\n"
      "files listed as a read-only folder, never unpacked to disk) or an .ANS file (shown first,\n"
      "then its folder's list with the bar on it).");
  command_line.flag("window", "show the PC's screen in a window of its own", options.window);
  command_line.flag("pixels", "text in the VGA's pixels where the terminal shows pixels",
                    options.pixels);
  command_line.operand("PLACE", "the folder, pack or file to start in (the current folder)", place);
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
  const char* const name = command_line.program().c_str();
  if (!place.empty()) {
    std::string file;
    if (const auto status = launch::enter_operand(place, name, &file)) return *status;
    if (!file.empty()) {
      // The file is reached as a user reaches it: the bar moved onto it in the list, and Enter.
      const auto at = launch::listing_place("*.ANS", file);
      if (!at) {
        std::fprintf(stderr, "%s: %s is not listed: the viewer lists *.ANS files\n", name,
                     dos::escaped_name(place).c_str());
        return 2;
      }
      options.typed_ahead = keys_to_show(at->index, at->count);
    }
  }
  const int status = launch::start(viewer::main, name, options);
  launch::report_place(name);
  return status;
}
