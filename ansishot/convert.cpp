/*
 * Merges the given options with the file's SAUCE flags, then has shoot push rows into a sink that
 * feeds the PNG writer and the cell dump. The record is scanned first, since the sink is built
 * from the merged options. The sink's row calls return nothing, so it remembers a failure until
 * finish, which runs only after shoot succeeds.
 */
#include "ansishot/convert.h"

#include "ansishot/cell_dump.h"

namespace ansishot {

namespace {

// Takes the rows as they come and hands them to the PNG writer and the cell dump.
class Outputs : public RowSink {
 public:
  Outputs(int dir_fd, const std::string& png_name, const PngOptions& png_options, std::FILE* cells)
      : dir_fd_(dir_fd), png_name_(png_name), png_options_(png_options), cells_(cells) {}

  void begin(int char_height) override {
    if (!png_name_.empty())
      png_open_ = png_.open(dir_fd_, png_name_, char_height, png_options_, png_error_);
  }
  void row(const std::uint8_t* cells) override {
    if (png_open_) png_.add_text_row(cells);
    // The first failed write clears the flag, so later rows are skipped and finish can still
    // report it.
    if (cells_ && cells_ok_) cells_ok_ = write_cell_dump_row(cells, cells_);
  }
  bool finish(std::string& error) {
    if (cells_ && !cells_ok_) {
      error = "the cell dump could not be written";
      return false;
    }
    // With no PNG name begin opened nothing, so png_open_ being false is no error here.
    if (png_name_.empty()) return true;
    if (!png_open_) {
      error = png_error_;
      return false;
    }
    return png_.finish(error);
  }

 private:
  int dir_fd_;
  std::string png_name_;
  PngOptions png_options_;
  std::FILE* cells_;
  PngPictureWriter png_;
  bool png_open_ = false;
  bool cells_ok_ = true;
  std::string png_error_;
};

}  // namespace

ConvertOptions options_for(const ConvertOptions& options, const SauceScan* scan) {
  ConvertOptions out = options;
  if (scan && scan->sauce) {
    const Sauce& s = *scan->sauce;
    out.png.raster.ice = s.ice();
    // Zero leaves the setting as given; 9 turns nine_dot on and any other value turns it off.
    if (s.letter_spacing() != 0) out.png.raster.nine_dot = s.letter_spacing() == 9;
    if (s.aspect() != 0) out.png.aspect = s.aspect() == 1;
    out.shot.art_bytes = scan->art_bytes;
  }
  if (options.ice) out.png.raster.ice = *options.ice;
  if (options.nine_dot) out.png.raster.nine_dot = *options.nine_dot;
  if (options.aspect) out.png.aspect = *options.aspect;
  return out;
}

bool convert(const std::string& path, const std::string& name, const ConvertOptions& options,
             int png_dir_fd, const std::string& png_name, std::FILE* cells, std::string& error) {
  SauceScan scan;
  if (options.sauce && !scan_sauce_file(path, scan, error)) {
    // For a pack's entry the path is a /proc/self/fd one, so the message gets the readable name.
    if (error.starts_with(path)) error.replace(0, path.size(), name);
    return false;
  }
  const ConvertOptions used = options_for(options, options.sauce ? &scan : nullptr);
  Outputs outputs(png_dir_fd, png_name, used.png, cells);
  if (!shoot(path, used.shot, outputs, error)) {
    if (error.starts_with(path)) error.replace(0, path.size(), name);
    return false;
  }
  if (!outputs.finish(error)) {
    error = name + ": " + error;
    return false;
  }
  return true;
}

}  // namespace ansishot
