// What the window host asks of X11 itself, beside SDL.
#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

namespace host {

// SDL wakes a wait of its own by sending an event to its window; one sent as the window is
// being destroyed (at the program's end) fails with BadWindow, which Xlib's default handler
// turns into exit(1). Such errors are let pass; every other X error still ends the program as
// Xlib ends it, except those about a window destroyed from outside (below).
void let_pass_wakeups_to_gone_windows();

// Watches `window` (when it is an X11 window) for being destroyed by another client (as
// `xdotool windowclose` does): SDL reports no such thing, and every request on the window
// after it fails. From now on SDL passes the X events on, and errors about that window are
// let pass. Call once the window is shown; nullptr stops the watch (before it is destroyed).
void watch_x11_window(SDL_Window* window);

// Whether the watched window is gone: `e` (any event, as read) says it was destroyed, or a
// request on it has failed since.
bool x11_window_gone(const SDL_Event& e);
bool x11_window_gone();

}  // namespace host
