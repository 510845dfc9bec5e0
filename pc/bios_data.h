// Addresses in the BIOS data area (segment 0040) that the emulated BIOS keeps.
#pragma once

#include <cstdint>

#include "pc/memory.h"

namespace pc::bda {

inline constexpr std::uint32_t video_mode = linear(0x40, 0x49);      // byte
inline constexpr std::uint32_t columns = linear(0x40, 0x4A);         // word
inline constexpr std::uint32_t page_bytes = linear(0x40, 0x4C);      // word
inline constexpr std::uint32_t page_start = linear(0x40, 0x4E);      // word
inline constexpr std::uint32_t cursor_pos = linear(0x40, 0x50);      // 8 × (column, row)
inline constexpr std::uint32_t cursor_end = linear(0x40, 0x60);      // byte, bottom scan line
inline constexpr std::uint32_t cursor_start = linear(0x40, 0x61);    // byte, top scan line
inline constexpr std::uint32_t active_page = linear(0x40, 0x62);     // byte
inline constexpr std::uint32_t rows_minus_one = linear(0x40, 0x84);  // byte
inline constexpr std::uint32_t char_height = linear(0x40, 0x85);     // word

}  // namespace pc::bda
