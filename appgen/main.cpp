#include "appgen/appgen.h"
#include "pc/host/boot.h"
#include "pc/host/window_boot.h"

int main(int argc, char** argv) {
  if (pc::window_requested(argc, argv)) return pc::boot_window(appgen::main, "appgen", {});
  return pc::boot(appgen::main, "appgen");
}
