// Writes a picture of text rows as a PNG through the VGA rasterizer: each cell its glyph of
// the VGA font in the VGA palette, optionally in 9-dot cells, iCE colours, stretched to the
// 4:3 screen, scaled up or down to a thumbnail. The file appears under its name only when it
// is complete: it is written under a temporary name beside it and renamed at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ansishot/picture.h"
#include "ansishot/png_encoder.h"
#include "pc/vga_raster.h"

namespace ansishot {

struct PngOptions {
  pc::vga::RasterOptions raster;  // 9-dot cells, iCE colours
  bool aspect = false;            // stretched as on the 4:3 screen (400 lines shown as 480)
  int scale = 1;                  // 1..4, nearest neighbour
  int thumb_width = 0;            // a thumbnail this many pixels wide (0: none)
  int threads = 1;                // threads compressing the PNG
};

// The pixel size of a picture `rows` text rows high.
struct PngSize {
  int width;
  std::uint64_t height;
};
PngSize png_size(std::uint64_t text_rows, int char_height, const PngOptions& options);

class PngPictureWriter {
 public:
  PngPictureWriter() = default;
  ~PngPictureWriter();  // a file not finished is removed
  PngPictureWriter(const PngPictureWriter&) = delete;
  PngPictureWriter& operator=(const PngPictureWriter&) = delete;

  // Starts the PNG `name` in the folder open as `dir_fd` (AT_FDCWD: the current folder).
  bool open(int dir_fd, const std::string& name, int char_height, const PngOptions& options,
            std::string& error);
  bool open(const std::string& path, int char_height, const PngOptions& options,
            std::string& error);
  // One text row: 80 cells, character then attribute.
  void add_text_row(const std::uint8_t* cells);
  // Completes the file and gives it its name; false, with the reason, when it failed (then
  // nothing is left behind and a file of that name is as it was).
  bool finish(std::string& error);

  // Whether an output may take the name `name` in the folder `dir_fd`: nothing there, or a
  // regular file; a device, a FIFO, a folder or a symbolic link is refused (the reason in
  // `error`).
  static bool replaceable(int dir_fd, const std::string& name, std::string& error);

 private:
  void emit_pixel_row(const std::uint8_t* pixels);
  void discard();

  PngOptions options_;
  int char_height_ = 16;
  int source_width_ = 640;
  int width_ = 640;
  std::uint64_t ratio_num_ = 1, ratio_den_ = 1;  // output rows per source row
  std::uint64_t source_rows_ = 0, emitted_rows_ = 0;
  std::vector<int> x_map_;
  std::vector<std::uint8_t> text_pixels_, row_pixels_;
  int dir_fd_ = -1;
  bool own_dir_fd_ = false;
  int fd_ = -1;
  std::string name_, temp_name_, display_name_;
  std::unique_ptr<PngEncoder> encoder_;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of a PNG being written before
// they end the program.
void remove_temporary_files_on_signals();

// The whole of `picture` to `path`.
bool write_png(const Picture& picture, const std::string& path, std::string& error,
               const PngOptions& options = {});

}  // namespace ansishot
