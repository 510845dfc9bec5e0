#include "dos/program.h"

#include <cstdio>
#include <exception>

#include "dos/console.h"
#include "dos/files.h"
#include "dos/heap.h"
#include "pc/machine.h"
#include "pc/regs.h"

namespace dos {

void start(pc::Host& host) {
  pc::machine().boot(host);
  heap().reset();
  close_all();
  pc::set_interrupt_vector(0x21, int21);
}

void exit(int status) {
  throw pc::ProgramExit{status};
}

void exit(int status, const char* message) {
  throw pc::ProgramExit{status, message};
}

void exit_shown(int status, const char* message) {
  throw pc::ProgramExit{status, message, true};
}

namespace {
// The name of the program that runs, for its messages.
const char* running_program = "";
}  // namespace

void report_shown(const char* message) {
  if (!pc::machine().host().screen_seen())
    std::fprintf(stderr, "%s: %s\n", running_program, message);
}

int run(const std::function<void()>& entry, pc::Host& host, const char* program_name) {
  running_program = program_name;
  start(host);
  int status = 0;
  std::string message;
  try {
    entry();
  } catch (const pc::ProgramExit& e) {
    status = e.status;
    if (!e.shown || !host.screen_seen()) message = e.message;
  } catch (const std::exception& e) {
    status = host_error_status;
    message = e.what();
    // The host gives the terminal back before the message, so that it stays in view; the
    // program's files are closed after, as they would be by DOS once the program is gone.
    host.finish(status);
    std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
    dos::close_all();
    return status;
  }
  dos::close_all();
  host.finish(status);
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
  return status;
}

}  // namespace dos
