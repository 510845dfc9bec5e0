// The viewer's entry: runs the program on the PC that fits how it was started, or in a window
// of its own with --window. The program ends on a screen of its own (the closing screen, or
// the no-files message), which stays in view after it.
#include "pc/host/boot.h"
#include "pc/host/window_boot.h"
#include "viewer.h"

int main(int argc, char** argv) {
  const pc::BootOptions options{.keep_last_screen = true};
  if (pc::window_requested(argc, argv)) return pc::boot_window(viewer::main, "viewer", options);
  return pc::boot(viewer::main, "viewer", options);
}
