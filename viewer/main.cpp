// The viewer's entry: runs the program on the PC that fits how it was started.
#include "pc/host/boot.h"
#include "viewer.h"

int main() {
  return pc::boot(viewer::main, "viewer");
}
