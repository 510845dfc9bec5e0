// The web page's entry: one module holds both programs; the page names the one to run as the
// first argument ("viewer" or "appgen") and runs each in a fresh instance of the module, with
// the page's folder as the current directory.
#include <cstdio>
#include <string_view>

#include "appgen/appgen.h"
#include "dos/program.h"
#include "host/web/web_host.h"
#include "viewer/viewer.h"

extern "C" void zulk_web_ended(int status);

int main(int argc, char** argv) {
  const std::string_view program = argc > 1 ? argv[1] : "viewer";
  host::WebHost host;
  int status = 0;
  if (program == "viewer") {
    status = dos::run(viewer::main, host, "viewer");
  } else if (program == "appgen") {
    status = dos::run(appgen::main, host, "appgen");
  } else {
    std::fprintf(stderr, "no program named %.*s\n", static_cast<int>(program.size()),
                 program.data());
    status = 2;
  }
  zulk_web_ended(status);
  return status;
}
