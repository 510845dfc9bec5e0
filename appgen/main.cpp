#include "appgen/appgen.h"
#include "boot/boot.h"

int main() {
  return pc::boot(appgen::main, "appgen");
}
