/*
 * Installs an Xlib error handler that ignores BadWindow from SendEvent requests and passes other
 * errors to the handler it replaced.
 */
#include "host/window/window_x11.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace pc {

namespace {

XErrorHandler xlib_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return xlib_handler != nullptr ? xlib_handler(display, error) : 0;
}

}  // namespace

void let_pass_wakeups_to_gone_windows() {
  const XErrorHandler previous = XSetErrorHandler(on_x_error);
  // On a repeated call, saving on_x_error itself would make it recurse without end.
  if (previous != on_x_error) xlib_handler = previous;
}

}  // namespace pc
