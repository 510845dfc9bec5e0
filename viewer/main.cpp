// The viewer's entry: runs the program on the PC that fits how it was started. The program
// ends on a screen of its own (the closing screen, or the no-files message), which stays in
// view after it.
#include "boot/boot.h"
#include "viewer.h"

int main() {
  return pc::boot(viewer::main, "viewer", {.keep_last_screen = true});
}
