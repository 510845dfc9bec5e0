// The pieces every PNG this system writes is made of: the signature, a chunk's frame around
// its data (length, type, check sum), and the header and palette of a picture of 4 bits a
// pixel in the VGA palette. The terminal host's kitty frames and ansishot's pictures are both
// made of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace host::png {

inline constexpr std::array<std::uint8_t, 8> signature = {0x89, 'P',  'N',  'G',
                                                          '\r', '\n', 0x1A, '\n'};
// Where the header's data starts in a file: after the signature and the chunk's length and
// type (the height is 4 bytes into it, its check sum right after its 13 bytes).
inline constexpr std::size_t header_data_at = signature.size() + 8;
inline constexpr std::size_t header_size = 13;

// A chunk's frame around its data: the 8 bytes before it (its length, its type) and the 4
// after it (the CRC-32 of the type and the data). The data may come in several parts, which
// the chunk holds one after another.
struct ChunkFrame {
  std::array<std::uint8_t, 8> head;
  std::array<std::uint8_t, 4> tail;
};
ChunkFrame chunk_frame(std::string_view type,
                       std::initializer_list<std::span<const std::uint8_t>> data);

// The whole chunk, appended to `out`.
void append_chunk(std::string& out, std::string_view type, std::span<const std::uint8_t> data);

// The header's data (IHDR) of a `width` × `height` picture of 4 bits a pixel in a palette.
std::array<std::uint8_t, header_size> indexed_header(std::uint32_t width, std::uint32_t height);

// The palette's data (PLTE): the VGA's 16 colours.
std::array<std::uint8_t, 16 * 3> vga_palette_data();

}  // namespace host::png
