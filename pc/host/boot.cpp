/*
 * Both branches run on a HeadlessHost; only a standard input that is no terminal is handed to it.
 */
#include "boot.h"

#include <unistd.h>

#include "../machine.h"
#include "headless.h"

namespace pc {

int boot(void (*entry)(), const char* program_name) {
  if (!::isatty(STDIN_FILENO)) {
    HeadlessHost host(STDIN_FILENO);
    return run(entry, host, program_name);
  }
  HeadlessHost host;
  return run(entry, host, program_name);
}

}  // namespace pc
