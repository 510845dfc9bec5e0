// ansishot: draws an ANSI-art file with the viewer's renderer and writes the screen as a PNG
// and/or as a cell dump.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cell_dump.h"
#include "png_writer.h"
#include "shot.h"

namespace {

constexpr const char* usage =
    "usage: ansishot FILE [--rows 25|50] [--mono] [--full] [--png OUT] [--cells OUT]\n"
    "  Draws FILE as the viewer draws it (delay 0, no paging pause) and writes the screen:\n"
    "  --rows 25|50  the 80x25 mode (8x16 font) or the 80x50 mode (8x8 font); 25 by default\n"
    "  --mono        the monochrome option: colour sequences have no effect\n"
    "  --full        the whole picture: every row scrolled off the top, then the screen\n"
    "  --png OUT     a PNG, 640 pixels wide, in the VGA palette\n"
    "  --cells OUT   one line a row, each cell 4 hex digits (character, attribute);\n"
    "                OUT '-' is standard output, the default when no output is named\n";

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool write_cells(const ansishot::Picture& picture, const std::string& path, std::string& error) {
  if (path == "-") {
    if (ansishot::write_cell_dump(picture, stdout)) return true;
    error = "standard output: write failed";
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "w"));
  if (!out) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // fclose flushes the buffered output, so its result is part of the write. release() gives up
  // ownership first, so the deleter cannot close the file twice; when the dump itself fails,
  // release() is not reached and the deleter closes it.
  if (ansishot::write_cell_dump(picture, out.get()) && std::fclose(out.release()) == 0) return true;
  error = path + ": write failed";
  return false;
}

// Returns the exit status 1 for main to pass on; wrong usage ends with 2 instead.
int fail(const std::string& message) {
  std::fprintf(stderr, "ansishot: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file, png_out, cells_out;
  ansishot::ShotOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last matches none of the value branches and ends in
    // the usage branch below.
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else if (arg == "--mono") {
      options.mono = true;
    } else if (arg == "--full") {
      options.full = true;
    } else if (arg == "--rows" && has_value) {
      const std::string rows = argv[++i];
      // With only these two strings let through, std::stoi cannot throw.
      if (rows != "25" && rows != "50") return fail("--rows takes 25 or 50, not " + rows);
      options.rows = std::stoi(rows);
    } else if (arg == "--png" && has_value) {
      png_out = argv[++i];
    } else if (arg == "--cells" && has_value) {
      cells_out = argv[++i];
    } else if (arg.starts_with("--") || !file.empty()) {
      // Reached by an unknown option, an option without its value, and a second file name. An
      // argument such as -x has no double dash and so counts as a file name.
      std::fputs(usage, stderr);
      return 2;
    } else {
      file = arg;
    }
  }
  if (file.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }
  // With only --png given, cells_out stays empty and no dump is written.
  if (png_out.empty() && cells_out.empty()) cells_out = "-";

  ansishot::Picture picture;
  std::string error;
  if (!ansishot::shoot(file, options, picture, error)) return fail(error);
  // A PNG failure ends the run before the cell dump is tried.
  if (!png_out.empty() && !ansishot::write_png(picture, png_out, error)) return fail(error);
  if (!cells_out.empty() && !write_cells(picture, cells_out, error)) return fail(error);
  return 0;
}
