// Commands of the kitty graphics protocol for one picture that is replaced frame by frame.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Transmits `png` as image `id` and shows it as placement `placement` at the cursor, scaled to
// `columns` × `rows` cells, the cursor left where it is. An image and placement of the same
// ids are replaced in place. No reply is asked for.
void append_kitty_image(std::string_view png, unsigned id, unsigned placement, int columns,
                        int rows, std::string& out);

// Replaces the rectangle at pixel (`x`, `y`) of image `id`'s picture by `png`: the placement
// shows the change without the picture being sent again.
void append_kitty_edit(std::string_view png, unsigned id, int x, int y, std::string& out);

// The same with the rectangle as `w` × `h` pixels of 24-bit RGB (`rgb`), which for a few
// pixels is shorter than any PNG.
void append_kitty_edit_rgb(std::string_view rgb, int w, int h, unsigned id, int x, int y,
                           std::string& out);

// Deletes image `id`, its placements and its data.
void append_kitty_delete(unsigned id, std::string& out);

}  // namespace host
