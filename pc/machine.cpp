/*
 * Boots the emulated machine and runs one program on it from entry to exit status. The exit
 * functions throw ProgramExit, which unwinds through the program to run(), where the status and
 * message are taken from it. However a handled run ends, run() closes the DOS files and calls the
 * host's finish() before it returns.
 */
#include "machine.h"

#include <cstdio>
#include <exception>

#include "dos_files.h"

namespace pc {

void Machine::boot(Host& host) {
  host_ = &host;
  ++boots_;
  memory.clear();
  video.reset();
  keyboard.reset();
  keyboard.attach(&host);
  clock.reset();
  clock.attach(&host);
  heap.reset();
  dos::close_all();
  // The host is told last, when memory, video, keyboard, clock, heap and files are all in their
  // starting state.
  host.started();
}

Host& Machine::host() const {
  if (host_ == nullptr) throw HostError("the machine has not been booted");
  return *host_;
}

void exit(int status) {
  throw ProgramExit{status};
}

void exit(int status, const char* message) {
  throw ProgramExit{status, message};
}

void exit_shown(int status, const char* message) {
  throw ProgramExit{status, message, true};
}

namespace {
// The name of the program that runs, for its messages.
const char* running_program = "";
}  // namespace

void report_shown(const char* message) {
  if (!machine().host().screen_seen()) std::fprintf(stderr, "%s: %s\n", running_program, message);
}

void delay(unsigned ms) {
  machine().clock.delay(ms);
}

int run(void (*entry)(), Host& host, const char* program_name) {
  running_program = program_name;
  machine().boot(host);
  int status = 0;
  std::string message;
  try {
    entry();
  } catch (const ProgramExit& e) {
    status = e.status;
    // A message already shown is dropped if the host's screen could be seen, so that it does not
    // appear twice.
    if (!e.shown || !host.screen_seen()) message = e.message;
  } catch (const std::exception& e) {
    status = host_error_status;
    host.finish(status);
    std::fprintf(stderr, "%s: %s\n", program_name, e.what());
    dos::close_all();
    return status;
  }
  dos::close_all();
  host.finish(status);
  // Printed after finish(), once the host has given the terminal back.
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
  return status;
}

}  // namespace pc
