#include "appgen/appgen.h"
#include "pc/host/boot.h"

int main() {
  return pc::boot(appgen::main, "appgen");
}
