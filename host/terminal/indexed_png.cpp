/*
 * Builds a whole PNG in one string, chunk by chunk in the order the format needs: header, palette,
 * pixel data, end. The rectangle is read twice, first to size the palette, then to pack its
 * pixels.
 */
#include "host/terminal/indexed_png.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "host/png/png_chunks.h"

namespace host {

std::string indexed_png(std::span<const std::uint8_t> framebuffer, int stride, int left, int top,
                        int width, int height) {
  std::string out(png::signature.begin(), png::signature.end());
  png::append_chunk(
      out, "IHDR",
      png::indexed_header(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
  // The palette up to the highest colour used: a small rectangle (a cursor) needs a few.
  int colours = 1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line =
        framebuffer.data() + static_cast<std::size_t>(top + y) * stride + left;
    // Colour numbers start at 0, so a highest colour of 9 makes 10 entries, 30 bytes of palette.
    for (int x = 0; x < width; ++x) colours = std::max(colours, (line[x] & 0x0F) + 1);
  }
  const auto palette = png::vga_palette_data();
  png::append_chunk(
      out, "PLTE",
      std::span<const std::uint8_t>(palette).first(static_cast<std::size_t>(colours) * 3));

  // Each row: filter type 0, then two pixels a byte, the left one in the high nibble.
  const std::size_t row_bytes = 1 + (static_cast<std::size_t>(width) + 1) / 2;
  // The zero fill supplies each row's filter byte and the clear bits the packing ORs into; a width
  // of 5 takes 1 + 3 bytes, the last low nibble staying 0.
  std::vector<Bytef> raw(row_bytes * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line =
        framebuffer.data() + static_cast<std::size_t>(top + y) * stride + left;
    Bytef* row = raw.data() + static_cast<std::size_t>(y) * row_bytes + 1;
    for (int x = 0; x < width; ++x)
      row[x / 2] = static_cast<Bytef>(row[x / 2] | (line[x] & 0x0F) << (x % 2 == 0 ? 4 : 0));
  }
  // Goes in as the room available, the worst case for this input, and comes back as the length
  // written, to which the string is then cut.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, raw.data(),
            static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  packed.resize(packed_size);
  png::append_chunk(out, "IDAT",
                    {reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size()});
  png::append_chunk(out, "IEND", {});
  return out;
}

}  // namespace host
