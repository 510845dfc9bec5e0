#include "ansishot/png_encoder.h"

#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "host/png/png_chunks.h"

namespace ansishot {

namespace {

// A picture whose raw rows fit in whole_bytes is compressed in one piece when it is complete,
// by libdeflate (several times as fast as zlib at its best levels, and smaller). A taller one
// is streamed: cut into pieces compressed by zlib (which can prime each piece with the 32 KiB
// before it and end it on a byte boundary, so the pieces join into one stream). With one
// thread (a folder's worker) most pictures fit; with several (one picture on all cores) a
// picture of more than a piece is streamed at once, so that its pieces spread over them.
constexpr std::size_t whole_bytes = 4 * 1024 * 1024;
constexpr std::size_t piece_bytes = 512 * 1024;
constexpr std::size_t window_bytes = 32 * 1024;
// Text-mode pictures repeat whole glyph rows from text row to text row: the high levels find
// those matches and make the smallest files, but slowly on such repetitive data. The first
// piece gets the best level, the rest of a taller picture a level several times as fast and a
// few per cent larger.
constexpr std::size_t first_piece_bytes = 256 * 1024;
constexpr int first_level = 9;
constexpr int later_level = 7;
// libdeflate's levels for a picture compressed whole: 8 is twice as fast as 9 on these
// repetitive rows and a few per cent larger; a small picture (a screen or a few) gets 9, where
// a few bytes count the most and the time the least.
constexpr std::size_t small_bytes = 512 * 1024;
constexpr int whole_level = 8;
constexpr int small_whole_level = 9;
constexpr std::uint8_t zlib_header[2] = {0x78, 0xDA};  // deflate, 32 KiB window, levels 7-9

void put32(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 24);
  at[1] = static_cast<std::uint8_t>(v >> 16);
  at[2] = static_cast<std::uint8_t>(v >> 8);
  at[3] = static_cast<std::uint8_t>(v);
}

// A piece of the zlib stream's deflate data: non-final blocks ending on a byte boundary
// (a sync flush), or the final block.
struct PieceJob {
  std::vector<std::uint8_t> raw;
  std::vector<std::uint8_t> dictionary;
  bool last;
  int level;
};

std::vector<std::uint8_t> deflate_piece(const PieceJob& job) {
  z_stream z{};
  deflateInit2(&z, job.level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  if (!job.dictionary.empty())
    deflateSetDictionary(&z, job.dictionary.data(), static_cast<uInt>(job.dictionary.size()));
  const std::size_t bound = deflateBound(&z, job.raw.size()) + 16;
  const std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[bound]);  // not cleared: written
  z.next_in = const_cast<Bytef*>(job.raw.data());
  z.avail_in = static_cast<uInt>(job.raw.size());
  z.next_out = out.get();
  z.avail_out = static_cast<uInt>(bound);
  deflate(&z, job.last ? Z_FINISH : Z_SYNC_FLUSH);
  deflateEnd(&z);
  return {out.get(), out.get() + (bound - z.avail_out)};
}

// libdeflate's compressor of a level, made once a thread: its tables are megabytes, which a
// folder's worker would otherwise allocate and clear again for every picture.
libdeflate_compressor* compressor_of_level(int level) {
  struct Free {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
  };
  thread_local std::array<std::unique_ptr<libdeflate_compressor, Free>, 13> compressors;
  auto& c = compressors.at(static_cast<std::size_t>(level));
  if (!c) c.reset(libdeflate_alloc_compressor(level));
  return c.get();
}

}  // namespace

PngEncoder::PngEncoder(int fd, int width, int threads)
    : fd_(fd),
      width_(width),
      threads_(std::max(1, threads)),
      row_bytes_(1 + (static_cast<std::size_t>(width) + 1) / 2) {
  raw_.reserve(piece_bytes + 64 * row_bytes_);
  write_bytes(host::png::signature.data(), host::png::signature.size());
  // The height goes in once known.
  const auto header = host::png::indexed_header(static_cast<std::uint32_t>(width), 0);
  write_chunk("IHDR", header.data(), header.size());
  const auto palette = host::png::vga_palette_data();
  write_chunk("PLTE", palette.data(), palette.size());
}

PngEncoder::~PngEncoder() {
  for (auto& piece : pending_) piece.wait();
}

void PngEncoder::add_row(const std::uint8_t* pixels) {
  std::uint8_t* out = reserve_rows(1);
  int x = 0;
  // Eight pixels at a time: each pair of bytes (a, b) becomes the byte a << 4 | b.
  constexpr std::uint64_t low = 0x000F000F000F000F;
  for (; x + 8 <= width_; x += 8, out += 4) {
    std::uint64_t v;
    std::memcpy(&v, pixels + x, 8);
    std::uint64_t pairs = ((v & low) << 4) | ((v >> 8) & low);
    pairs = (pairs | (pairs >> 8)) & 0x0000FFFF0000FFFF;
    const auto packed = static_cast<std::uint32_t>(pairs | (pairs >> 16));
    std::memcpy(out, &packed, 4);
  }
  for (; x < width_; x += 2)
    *out++ =
        static_cast<std::uint8_t>(pixels[x] << 4 | (x + 1 < width_ ? pixels[x + 1] & 0x0F : 0));
  commit_rows();
}

std::uint8_t* PngEncoder::reserve_rows(int count) {
  const std::size_t need = raw_used_ + static_cast<std::size_t>(count) * row_bytes_;
  if (raw_.size() < need) raw_.resize(need);
  reserved_rows_ = count;
  for (int r = 0; r < count; ++r) raw_[raw_used_ + r * row_bytes_] = 0;  // filter: none
  return raw_.data() + raw_used_ + 1;
}

void PngEncoder::commit_rows() {
  const int count = std::exchange(reserved_rows_, 0);
  if (rows_ + static_cast<std::uint64_t>(count) > png_max_rows) {
    too_tall_ = true;
    return;
  }
  rows_ += static_cast<std::uint64_t>(count);
  raw_used_ += static_cast<std::size_t>(count) * row_bytes_;
  if (pieces_ == 0 && threads_ == 1 && raw_used_ < whole_bytes) return;  // whole, maybe
  if (raw_used_ >= (pieces_ == 0 ? first_piece_bytes : piece_bytes)) submit(false);
}

void PngEncoder::submit(bool last) {
  raw_.resize(raw_used_);
  // (The first piece of a picture that outgrew whole_bytes has the later level: it is large.)
  const int level = pieces_++ == 0 && raw_used_ < whole_bytes ? first_level : later_level;
  PieceJob job{std::move(raw_), dictionary_, last, level};
  raw_used_ = 0;
  // The window of the next piece: the last 32 KiB of everything so far.
  dictionary_.insert(
      dictionary_.end(),
      job.raw.end() - static_cast<std::ptrdiff_t>(std::min(window_bytes, job.raw.size())),
      job.raw.end());
  if (dictionary_.size() > window_bytes)
    dictionary_.erase(dictionary_.begin(),
                      dictionary_.end() - static_cast<std::ptrdiff_t>(window_bytes));
  if (spare_.empty()) {
    raw_ = {};
    raw_.reserve(piece_bytes + 64 * row_bytes_);
  } else {
    raw_ = std::move(spare_.back());
    spare_.pop_back();
  }
  auto work = [job = std::move(job)]() mutable {
    Piece piece;
    piece.raw_size = job.raw.size();
    piece.adler =
        static_cast<std::uint32_t>(adler32(1, job.raw.data(), static_cast<uInt>(job.raw.size())));
    piece.deflated = deflate_piece(job);
    piece.raw = std::move(job.raw);
    return piece;
  };
  if (threads_ == 1) {
    write_piece(work());
    return;
  }
  while (pending_.size() > static_cast<std::size_t>(threads_)) {
    write_piece(pending_.front().get());
    pending_.pop_front();
  }
  pending_.push_back(std::async(std::launch::async, std::move(work)));
}

void PngEncoder::write_whole() {
  libdeflate_compressor* compressor =
      compressor_of_level(raw_used_ <= small_bytes ? small_whole_level : whole_level);
  if (compressor == nullptr) {  // out of memory: the picture fails, by its reason
    write_failed_ = true;
    write_errno_ = ENOMEM;
    return;
  }
  // The compressed picture, in a buffer of the thread's kept from picture to picture.
  thread_local std::unique_ptr<std::uint8_t[]> out;
  thread_local std::size_t out_size = 0;
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor, raw_used_);
  if (out_size < bound) {
    out = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
    out_size = bound;
  }
  const std::size_t size =
      libdeflate_zlib_compress(compressor, raw_.data(), raw_used_, out.get(), out_size);
  write_chunk("IDAT", out.get(), size);
}

void PngEncoder::write_piece(Piece piece) {
  spare_.push_back(std::move(piece.raw));
  adler_ = static_cast<std::uint32_t>(
      adler32_combine(adler_, piece.adler, static_cast<z_off_t>(piece.raw_size)));
  if (!header_sent_) {
    write_chunk("IDAT", zlib_header, sizeof zlib_header, piece.deflated.data(),
                piece.deflated.size());
    header_sent_ = true;
  } else {
    write_chunk("IDAT", piece.deflated.data(), piece.deflated.size());
  }
}

bool PngEncoder::finish(std::string& error) {
  if (pieces_ == 0) {
    write_whole();
  } else {
    submit(true);
    while (!pending_.empty()) {
      write_piece(pending_.front().get());
      pending_.pop_front();
    }
    std::uint8_t trailer[4];
    put32(trailer, adler_);
    write_chunk("IDAT", trailer, sizeof trailer);
  }
  write_chunk("IEND", nullptr, 0);
  if (too_tall_) {
    error =
        "the picture is taller than a PNG can be (" + std::to_string(png_max_rows) + " pixel rows)";
    return false;
  }
  if (rows_ == 0) {
    error = "the picture has no rows";
    return false;
  }
  // The height, and the header's check sum with it.
  const auto header = host::png::indexed_header(static_cast<std::uint32_t>(width_),
                                                static_cast<std::uint32_t>(rows_));
  const host::png::ChunkFrame frame = host::png::chunk_frame("IHDR", {header});
  constexpr std::size_t height_at = host::png::header_data_at + 4;
  constexpr std::size_t crc_at = host::png::header_data_at + host::png::header_size;
  if (!write_failed_ && (::pwrite(fd_, header.data() + 4, 4, height_at) != 4 ||
                         ::pwrite(fd_, frame.tail.data(), 4, crc_at) != 4)) {
    write_failed_ = true;
    write_errno_ = errno;
  }
  if (write_failed_) {
    error = std::strerror(write_errno_ != 0 ? write_errno_ : EIO);
    return false;
  }
  return true;
}

void PngEncoder::write_chunk(const char* type, const std::uint8_t* data, std::size_t size,
                             const std::uint8_t* more, std::size_t more_size) {
  const host::png::ChunkFrame frame =
      host::png::chunk_frame(type, {{data, size}, {more, more_size}});
  write_bytes(frame.head.data(), frame.head.size());
  write_bytes(data, size);
  write_bytes(more, more_size);
  write_bytes(frame.tail.data(), frame.tail.size());
}

void PngEncoder::write_bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size != 0 && !write_failed_) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      write_failed_ = true;
      write_errno_ = n < 0 ? errno : ENOSPC;
      return;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace ansishot
