/*
 * Builds the parts of a PNG file in memory. chunk_frame() makes what goes before and after a
 * chunk's data, append_chunk() writes the whole chunk to a string, and the other two functions
 * give the data for the header and palette of a 16-colour picture.
 */
#include "host/png/png_chunks.h"

#include <zlib.h>

#include "pc/video.h"

namespace host::png {

namespace {

// Most significant byte first, as PNG wants it: 640 becomes 00 00 02 80.
void put32(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 24);
  at[1] = static_cast<std::uint8_t>(v >> 16);
  at[2] = static_cast<std::uint8_t>(v >> 8);
  at[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

// The parts count as one run of data in the order given; they are not copied, so the caller writes
// them between head and tail in that same order.
ChunkFrame chunk_frame(std::string_view type,
                       std::initializer_list<std::span<const std::uint8_t>> data) {
  ChunkFrame frame{};
  std::size_t size = 0;
  for (const auto& part : data) size += part.size();
  put32(frame.head.data(), static_cast<std::uint32_t>(size));
  for (std::size_t i = 0; i < 4 && i < type.size(); ++i)
    frame.head[4 + i] = static_cast<std::uint8_t>(type[i]);
  // The checksum covers the type and the data but not the length, so it starts four bytes into the
  // head.
  unsigned long crc = crc32_z(0, frame.head.data() + 4, 4);
  // An empty part may have a null pointer, for which zlib returns its starting value and the sum
  // so far would be lost.
  for (const auto& part : data)
    if (!part.empty()) crc = crc32_z(crc, part.data(), part.size());
  put32(frame.tail.data(), static_cast<std::uint32_t>(crc));
  return frame;
}

void append_chunk(std::string& out, std::string_view type, std::span<const std::uint8_t> data) {
  const ChunkFrame frame = chunk_frame(type, {data});
  out.append(reinterpret_cast<const char*>(frame.head.data()), frame.head.size());
  out.append(reinterpret_cast<const char*>(data.data()), data.size());
  out.append(reinterpret_cast<const char*>(frame.tail.data()), frame.tail.size());
}

std::array<std::uint8_t, header_size> indexed_header(std::uint32_t width, std::uint32_t height) {
  std::array<std::uint8_t, header_size> header{};
  put32(header.data(), width);
  put32(header.data() + 4, height);
  header[8] = 4;  // bits a pixel
  header[9] = 3;  // colour type: palette
  // compression, filter and interlace: 0, the only ones, and none
  return header;
}

std::array<std::uint8_t, 16 * 3> vga_palette_data() {
  std::array<std::uint8_t, 16 * 3> palette{};
  for (std::size_t i = 0; i < 16; ++i) {
    palette[3 * i] = static_cast<std::uint8_t>(pc::vga_palette[i] >> 16);
    palette[3 * i + 1] = static_cast<std::uint8_t>(pc::vga_palette[i] >> 8);
    palette[3 * i + 2] = static_cast<std::uint8_t>(pc::vga_palette[i]);
  }
  return palette;
}

}  // namespace host::png
