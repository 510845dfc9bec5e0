// A streaming encoder of 4-bit palette PNGs in the VGA palette: rows go in one at a time and
// leave compressed, so memory stays flat however tall the picture is. The deflate stream is
// cut into pieces compressed on several threads (each primed with the 32 KiB before it, so the
// picture compresses nearly as well as in one piece) and joined into one zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <string>
#include <vector>

namespace ansishot {

// PNG counts rows in 31 bits.
inline constexpr std::uint64_t png_max_rows = 0x7FFFFFFF;

class PngEncoder {
 public:
  // Writes to `fd`, which must be seekable (the height goes into the header at the end).
  PngEncoder(int fd, int width, int threads);
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // One row of `width` colour numbers 0..15.
  void add_row(const std::uint8_t* pixels);
  // Room for `count` rows of pixels packed two a byte (left one in the high half), one row
  // every row_stride() bytes; they count once commit_rows() is called.
  std::uint8_t* reserve_rows(int count);
  void commit_rows();
  std::size_t row_stride() const { return row_bytes_; }
  std::uint64_t rows() const { return rows_; }
  // Completes the file; false, with the reason in `error`, when a write failed or the picture
  // has no rows or more than PNG allows.
  bool finish(std::string& error);

 private:
  struct Piece {
    std::vector<std::uint8_t> raw;  // handed back for the next piece
    std::vector<std::uint8_t> deflated;
    std::uint32_t adler = 1;
    std::size_t raw_size = 0;
  };
  void submit(bool last);
  void write_piece(Piece piece);
  void write_whole();
  void write_chunk(const char* type, const std::uint8_t* data, std::size_t size,
                   const std::uint8_t* more = nullptr, std::size_t more_size = 0);
  void write_bytes(const void* data, std::size_t size);

  int fd_;
  int width_;
  int threads_;
  std::size_t row_bytes_;
  std::uint64_t rows_ = 0;
  bool too_tall_ = false;
  bool write_failed_ = false;
  int write_errno_ = 0;
  bool header_sent_ = false;
  std::size_t pieces_ = 0;
  std::uint32_t adler_ = 1;
  std::vector<std::uint8_t> raw_;  // filtered rows waiting to be compressed, raw_used_ bytes
  std::size_t raw_used_ = 0;
  int reserved_rows_ = 0;
  std::vector<std::vector<std::uint8_t>> spare_;  // buffers of compressed pieces, for reuse
  std::vector<std::uint8_t> dictionary_;          // the 32 KiB of raw data before raw_
  std::deque<std::future<Piece>> pending_;
};

}  // namespace ansishot
