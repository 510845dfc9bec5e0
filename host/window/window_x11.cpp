/*
 * Puts an error handler in front of Xlib's and keeps track of one watched window. Both the handler
 * and the events passed in can set `gone`, which then stays set until watch_x11_window is called
 * again.
 */
#include "host/window/window_x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace host {

namespace {

XErrorHandler xlib_handler = nullptr;
// The X window watched, and whether it is gone; errors come on the thread that makes the
// requests, the one that runs the program.
Window watched = 0;
bool gone = false;

int on_x_error(Display* display, XErrorEvent* error) {
  // Goes by the kind of request alone, whichever window it was sent to.
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  if (watched != 0 && error->resourceid == watched &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    gone = true;
    return 0;
  }
  return xlib_handler != nullptr ? xlib_handler(display, error) : 0;
}

}  // namespace

void let_pass_wakeups_to_gone_windows() {
  const XErrorHandler previous = XSetErrorHandler(on_x_error);
  // On a second call the previous handler is on_x_error itself; keeping that would make it call
  // itself without end.
  if (previous != on_x_error) xlib_handler = previous;
}

void watch_x11_window(SDL_Window* window) {
  watched = 0;
  gone = false;
  if (window == nullptr) return;
  SDL_SysWMinfo info;
  // SDL fills in the structure only for a caller that states its version.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  watched = info.info.x11.window;
  // SDL leaves these events off by default; without them x11_window_gone would learn of the loss
  // only from a failed request.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool x11_window_gone(const SDL_Event& e) {
  if (watched != 0 && e.type == SDL_SYSWMEVENT && e.syswm.msg != nullptr &&
      e.syswm.msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = e.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == watched) gone = true;
  }
  return gone;
}

bool x11_window_gone() {
  return gone;
}

}  // namespace host
