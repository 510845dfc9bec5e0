#include "host/terminal/indexed_png.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "pc/video.h"

namespace pc {

namespace {

void append_u32(std::uint32_t v, std::string& out) {
  for (int shift : {24, 16, 8, 0}) out += static_cast<char>(v >> shift & 0xFF);
}

void append_chunk(const char (&type)[5], std::string_view data, std::string& out) {
  append_u32(static_cast<std::uint32_t>(data.size()), out);
  const std::size_t start = out.size();
  out.append(type, 4);
  out.append(data);
  const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
  append_u32(static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))),
             out);
}

}  // namespace

std::string indexed_png(std::span<const std::uint8_t> framebuffer, int stride, int left, int top,
                        int width, int height) {
  std::string out = "\x89PNG\r\n\x1A\n";
  std::string header;
  append_u32(static_cast<std::uint32_t>(width), header);
  append_u32(static_cast<std::uint32_t>(height), header);
  header += '\x04';        // bit depth
  header += '\x03';        // colour type: palette
  header.append(3, '\0');  // compression, filter, interlace
  append_chunk("IHDR", header, out);

  // The palette up to the highest colour used: a small rectangle (a cursor) needs a few.
  int colours = 1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line =
        framebuffer.data() + static_cast<std::size_t>(top + y) * stride + left;
    for (int x = 0; x < width; ++x) colours = std::max(colours, (line[x] & 0x0F) + 1);
  }
  std::string palette;
  for (int c = 0; c < colours; ++c)
    for (int shift : {16, 8, 0})
      palette += static_cast<char>(vga_palette[static_cast<std::size_t>(c)] >> shift & 0xFF);
  append_chunk("PLTE", palette, out);

  // Each row: filter type 0, then two pixels a byte, the left one in the high nibble.
  const std::size_t row_bytes = 1 + (static_cast<std::size_t>(width) + 1) / 2;
  std::vector<Bytef> raw(row_bytes * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line =
        framebuffer.data() + static_cast<std::size_t>(top + y) * stride + left;
    Bytef* row = raw.data() + static_cast<std::size_t>(y) * row_bytes + 1;
    for (int x = 0; x < width; ++x)
      row[x / 2] = static_cast<Bytef>(row[x / 2] | (line[x] & 0x0F) << (x % 2 == 0 ? 4 : 0));
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, raw.data(),
            static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  packed.resize(packed_size);
  append_chunk("IDAT", packed, out);
  append_chunk("IEND", "", out);
  return out;
}

}  // namespace pc
