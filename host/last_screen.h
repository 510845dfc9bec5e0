// A program's last text screen printed onto a terminal's normal screen once the program has
// left it, so that it stays in view there as it stayed on DOS (the terminal host's, and the
// window host's for the terminal the window was started from).
#pragma once

#include <cstdint>
#include <string>

#include "host/glyphs.h"
#include "host/text_colors.h"
#include "pc/video.h"

namespace host {

inline constexpr int text_columns = 80;
inline constexpr int max_text_rows = 50;

// The screen printed as lines of coloured glyphs, for the normal screen once the program has
// left the alternate one: rows 0..last_row, every character visible, colours reset at each
// line end.
std::string print_screen(const std::uint8_t* cells, int last_row, ColorMode mode,
                         Charset charset = Charset::utf8);
// The visible text page of `video` printed so: its rows down to the last that shows anything,
// or to the cursor's row if that is further down.
std::string print_last_screen(const pc::Video& video, ColorMode mode,
                              Charset charset = Charset::utf8);

}  // namespace host
