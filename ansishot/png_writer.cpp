#include "ansishot/png_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <utility>

namespace ansishot {

namespace {

// The text screen is 400 lines on every text mode; the 4:3 screen shows them as 3/4 of its
// width.
constexpr int screen_lines = 400;

struct Ratio {
  std::uint64_t num, den;
};

int output_width(int source_width, const PngOptions& options) {
  return options.thumb_width > 0 ? options.thumb_width : source_width * options.scale;
}

// Output pixel rows per source pixel row.
Ratio row_ratio(int source_width, const PngOptions& options) {
  const int shown = pc::vga::display_size(source_width, screen_lines, options.aspect).height;
  return {static_cast<std::uint64_t>(output_width(source_width, options)) * shown,
          static_cast<std::uint64_t>(source_width) * screen_lines};
}

// The first output row of source row `s`: ceil(s × num / den).
std::uint64_t first_output_row(std::uint64_t s, Ratio r) {
  return (s * r.num + r.den - 1) / r.den;
}

// The temporary file being written, for the signal handler: a run stopped by a signal leaves
// no temporary file behind. One writer is open at a time in a process.
struct PendingTemporary {
  volatile std::sig_atomic_t active = 0;
  int dir_fd = -1;
  char name[4096] = {};
};
PendingTemporary pending;

void remember_temporary(int dir_fd, const std::string& name) {
  if (name.size() >= sizeof pending.name) return;
  pending.active = 0;
  std::memcpy(pending.name, name.c_str(), name.size() + 1);
  pending.dir_fd = dir_fd;
  pending.active = 1;
}

extern "C" void remove_temporary_and_stop(int signal_number) {
  if (pending.active) ::unlinkat(pending.dir_fd, pending.name, 0);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

std::string temporary_name(const std::string& name) {
  static std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
  // Hidden, so that a folder being watched does not offer it as a picture.
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos
             ? "." + name + suffix
             : name.substr(0, slash + 1) + "." + name.substr(slash + 1) + suffix;
}

}  // namespace

void remove_temporary_files_on_signals() {
  // A signal ignored when the program started (a background job's SIGINT, nohup's SIGHUP)
  // stays ignored.
  for (const int s : {SIGINT, SIGTERM, SIGHUP})
    if (std::signal(s, remove_temporary_and_stop) == SIG_IGN) std::signal(s, SIG_IGN);
}

PngSize png_size(std::uint64_t text_rows, int char_height, const PngOptions& options) {
  const int source_width = 80 * pc::vga::cell_width(options.raster);
  return {output_width(source_width, options),
          first_output_row(text_rows * static_cast<std::uint64_t>(char_height),
                           row_ratio(source_width, options))};
}

PngPictureWriter::~PngPictureWriter() {
  discard();
}

void PngPictureWriter::discard() {
  pending.active = 0;
  encoder_.reset();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
  }
  if (own_dir_fd_) ::close(dir_fd_);
  own_dir_fd_ = false;
  dir_fd_ = -1;
}

bool PngPictureWriter::replaceable(int dir_fd, const std::string& name, std::string& error) {
  struct stat st {};
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    error = name + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  error = name + (S_ISLNK(st.st_mode)   ? ": is a symbolic link, not replaced"
                  : S_ISDIR(st.st_mode) ? ": is a folder"
                                        : ": not a regular file, not replaced");
  return false;
}

bool PngPictureWriter::open(const std::string& path, int char_height, const PngOptions& options,
                            std::string& error) {
  return open(AT_FDCWD, path, char_height, options, error);
}

bool PngPictureWriter::open(int dir_fd, const std::string& name, int char_height,
                            const PngOptions& options, std::string& error) {
  discard();
  options_ = options;
  char_height_ = char_height;
  source_width_ = 80 * pc::vga::cell_width(options.raster);
  width_ = output_width(source_width_, options);
  const Ratio ratio = row_ratio(source_width_, options);
  ratio_num_ = ratio.num;
  ratio_den_ = ratio.den;
  source_rows_ = emitted_rows_ = 0;
  x_map_.resize(width_);
  for (int x = 0; x < width_; ++x)
    x_map_[x] = static_cast<int>(static_cast<std::int64_t>(x) * source_width_ / width_);
  text_pixels_.resize(static_cast<std::size_t>(source_width_) * char_height);
  row_pixels_.resize(width_);
  // The PNG replaces a regular file of its name, never anything else: a device, a FIFO, a
  // folder or a symbolic link there (to whatever it points) is refused.
  if (!replaceable(dir_fd, name, error)) return false;
  dir_fd_ = dir_fd;
  name_ = name;
  display_name_ = name;
  temp_name_ = temporary_name(name);
  fd_ = ::openat(dir_fd_, temp_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 0644);
  if (fd_ < 0) {
    error = name + ": " + std::strerror(errno);
    return false;
  }
  remember_temporary(dir_fd_, temp_name_);
  encoder_ = std::make_unique<PngEncoder>(fd_, width_, options.threads);
  return true;
}

void PngPictureWriter::add_text_row(const std::uint8_t* cells) {
  if (!options_.raster.nine_dot && width_ == source_width_ && ratio_num_ == ratio_den_) {
    // The common picture goes straight into the PNG's rows, already packed.
    std::uint8_t* rows = encoder_->reserve_rows(char_height_);
    pc::vga::rasterize_text_row_4bit(cells, 80, char_height_, options_.raster, true, rows,
                                     encoder_->row_stride());
    encoder_->commit_rows();
    return;
  }
  pc::vga::rasterize_text_row(cells, 80, char_height_, options_.raster, true, text_pixels_.data(),
                              source_width_);
  for (int y = 0; y < char_height_; ++y)
    emit_pixel_row(text_pixels_.data() + static_cast<std::size_t>(y) * source_width_);
}

void PngPictureWriter::emit_pixel_row(const std::uint8_t* pixels) {
  ++source_rows_;
  const std::uint64_t end = first_output_row(source_rows_, {ratio_num_, ratio_den_});
  if (emitted_rows_ == end) return;
  const std::uint8_t* row = pixels;
  if (width_ != source_width_) {
    for (int x = 0; x < width_; ++x) row_pixels_[x] = pixels[x_map_[x]];
    row = row_pixels_.data();
  }
  for (; emitted_rows_ < end; ++emitted_rows_) encoder_->add_row(row);
}

bool PngPictureWriter::finish(std::string& error) {
  if (!encoder_) {
    error = name_ + ": not open";
    return false;
  }
  std::string why;
  bool ok = encoder_->finish(why);
  encoder_.reset();
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = std::strerror(errno);
  }
  if (ok && !replaceable(dir_fd_, name_, why)) {
    ok = false;
    why = why.substr(name_.size() + 2);
  }
  if (ok && ::renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str()) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  if (!ok) {
    ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
    error = display_name_ + ": " + why;
  }
  pending.active = 0;  // once renamed or removed: a signal before then removes it
  discard();
  return ok;
}

bool write_png(const Picture& picture, const std::string& path, std::string& error,
               const PngOptions& options) {
  if (picture.rows() == 0) {
    error = "the picture has no rows";
    return false;
  }
  PngPictureWriter writer;
  if (!writer.open(path, picture.char_height, options, error)) return false;
  for (int r = 0; r < picture.rows(); ++r) writer.add_text_row(picture.row(r));
  return writer.finish(error);
}

}  // namespace ansishot
