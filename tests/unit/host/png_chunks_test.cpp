// The PNG pieces: a chunk's frame (its check sum over the type and every part of its data),
// and a picture made of them that libpng reads back as drawn.
#include "host/png/png_chunks.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/video.h"

namespace {

std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// An empty chunk is twelve bytes: four of zero length, the type, and a check sum over the type
// alone. The expected string holds NULs, so it is built with its length; from the literal alone it
// would end at once.
TEST(PngChunks, AFrameHoldsTheLengthTypeAndCheckSumOfItsParts) {
  std::string end;
  host::png::append_chunk(end, "IEND", {});
  EXPECT_EQ(end, std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12)) << "PNG's own IEND";
  // Both cuts give the same nine bytes, 5 + 1 + 3 whole and 3 + 6 in parts. The empty part between
  // them must leave the check sum as it was.
  const std::string text("Title\0art", 9), start = "Tit", rest("le\0art", 6);
  const host::png::ChunkFrame whole = host::png::chunk_frame("tEXt", {bytes(text)});
  const host::png::ChunkFrame parts =
      host::png::chunk_frame("tEXt", {bytes(start), {}, bytes(rest)});
  EXPECT_EQ(whole.head, parts.head);
  EXPECT_EQ(whole.tail, parts.tail);
  // The length is stored high byte first, so a length of nine shows in the last of its four bytes.
  EXPECT_EQ(whole.head[3], 9);
}

TEST(PngChunks, APictureOfThemReadsBackAsDrawn) {
  constexpr int width = 5, height = 3;
  // Filter 0, then two pixels a byte, the left one in the high half.
  std::vector<std::uint8_t> raw;
  // Five pixels need three bytes, so a row is four bytes with its filter. Row 1 is 00 12 34 56;
  // the low half of the last byte is a sixth pixel that only fills the byte and is never shown.
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; x += 2)
      raw.push_back(static_cast<std::uint8_t>((x + y) % 16 << 4 | (x + 1 + y) % 16));
  }
  // compress takes the room available in packed_size and leaves the bytes used there, so the
  // buffer starts at the worst case and is cut afterwards. Uncut, the IDAT chunk would carry bytes
  // after the end of the zlib stream.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  ASSERT_EQ(compress(packed.data(), &packed_size, raw.data(), raw.size()), Z_OK);
  packed.resize(packed_size);
  std::string file(host::png::signature.begin(), host::png::signature.end());
  host::png::append_chunk(file, "IHDR", host::png::indexed_header(width, height));
  host::png::append_chunk(file, "PLTE", host::png::vga_palette_data());
  host::png::append_chunk(file, "IDAT", packed);
  host::png::append_chunk(file, "IEND", {});
  // The four bytes before a chunk's data are its type, which ties header_data_at to the place
  // where IHDR's data really begins.
  EXPECT_EQ(file.substr(host::png::header_data_at - 4, 4), "IHDR");

  png_image image{};
  // libpng's simplified reader refuses an image whose version is not set beforehand.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size())) << image.message;
  EXPECT_EQ(image.width, static_cast<unsigned>(width));
  EXPECT_EQ(image.height, static_cast<unsigned>(height));
  // The output format must be chosen before PNG_IMAGE_SIZE, which counts by it: 5 × 3 pixels of
  // three bytes are 45 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t want = pc::vga_palette[(x + y) % 16];
      const std::uint8_t* p = &rgb[static_cast<std::size_t>(y * width + x) * 3];
      EXPECT_EQ(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]), want) << x << "," << y;
    }
}

}  // namespace
