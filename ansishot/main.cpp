// ansishot: draws ANSI-art files with the viewer's renderer and writes the screen as a PNG
// and/or as a cell dump; with --out, a converter of whole folders and art packs.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ansishot/batch.h"
#include "ansishot/convert.h"
#include "ansishot/output_names.h"
#include "ansishot/sauce.h"
#include "boot/version.h"

namespace {

constexpr const char* usage =
    "usage: ansishot FILE [options]\n"
    "       ansishot --out DIR [options] FILE_OR_FOLDER_OR_ZIP...\n"
    "       ansishot FILE [options] [--png OUT] [--cells OUT]\n"
    "       ansishot --info [--json] FILE...\n"
    "Draws ANSI art as the viewer draws it (delay 0, no paging pause) with the viewer's\n"
    "renderer. As a converter (FILE alone, or --out) each file becomes its whole picture\n"
    "with its SAUCE record honoured: FILE alone writes FILE.png beside it (in the current\n"
    "folder when that one cannot be written). Named outputs take the viewer's last screen:\n"
    "  --png OUT     a PNG in the VGA palette (4-bit palette; 640 pixels wide by default)\n"
    "  --cells OUT   one line a row, each cell 4 hex digits (character, attribute);\n"
    "                OUT '-' is standard output\n"
    "What is drawn:\n"
    "  --rows 25|50  the 80x25 mode (8x16 font) or the 80x50 mode (8x8 font); 25 by default\n"
    "  --mono        the monochrome option: colour sequences have no effect\n"
    "  --full        the whole picture: every row scrolled off the top, then the screen\n"
    "                (a converter's default)\n"
    "  --screen      the viewer's last screen only (the default of --png and --cells)\n"
    "How the PNG shows it:\n"
    "  --font9       9-dot character cells, 720 pixels wide, as the VGA's text mode\n"
    "  --ice         iCE colours: the blink bit selects a bright background\n"
    "  --aspect      stretched as on a 4:3 screen (each 400 lines shown as 480)\n"
    "  --font8, --no-ice, --square  the opposites, to overrule a SAUCE record\n"
    "  --scale N     N times as large (1 to 4), nearest neighbour\n"
    "  --thumb W     a thumbnail W pixels wide\n"
    "  --sauce       honour the file's SAUCE record: the art ends before it, and its\n"
    "                iCE, letter-spacing and aspect flags apply (the options above win);\n"
    "                a converter's default\n"
    "  --no-sauce    draw the record as the viewer does, as part of the art\n"
    "Many files (--out DIR):\n"
    "  every art file named, found in the folders or inside the ZIP packs (.ans .asc .nfo\n"
    "  .diz, any case) becomes DIR/NAME.png (a pack's files under DIR/PACK/); a progress\n"
    "  bar shows on a terminal; status 1 when any file failed or was skipped\n"
    "  -j N          N files at a time (default: one a core)\n"
    "Information:\n"
    "  --info        the SAUCE record's fields, as text, or with --json as JSON\n"
    "  --help, --version\n";

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

int fail(const std::string& message) {
  std::fprintf(stderr, "ansishot: %s\n", ansishot::shown(message).c_str());
  return 1;
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "ansishot: %s (try ansishot --help)\n", ansishot::shown(message).c_str());
  return 2;
}

bool takes_value(const std::string& option) {
  for (const char* o : {"--rows", "--png", "--cells", "--scale", "--thumb", "--out", "-j"})
    if (option == o) return true;
  return false;
}

bool parse_int(const std::string& text, int low, int high, int& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails (and is reported) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  ansishot::remove_temporary_files_on_signals();
  std::vector<std::string> files;
  std::string png_out, cells_out, out_dir;
  bool out_given = false;
  bool info = false, json = false;
  bool full = false, screen = false, sauce = false, no_sauce = false;
  ansishot::ConvertOptions options;
  ansishot::ShotOptions& shot = options.shot;
  ansishot::PngOptions& png = options.png;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  png.threads = cores;
  int jobs = cores;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    auto value = [&] { return std::string(argv[++i]); };
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("ansishot (ZULK release tools) %s\n", pc::release_version);
      return 0;
    } else if (arg == "--mono") {
      shot.mono = true;
    } else if (arg == "--full") {
      full = true;
    } else if (arg == "--screen") {
      screen = true;
    } else if (arg == "--font9" || arg == "--font8") {
      options.nine_dot = arg == "--font9";
    } else if (arg == "--ice" || arg == "--no-ice") {
      options.ice = arg == "--ice";
    } else if (arg == "--aspect" || arg == "--square") {
      options.aspect = arg == "--aspect";
    } else if (arg == "--sauce") {
      sauce = true;
    } else if (arg == "--no-sauce") {
      no_sauce = true;
    } else if (arg == "--info") {
      info = true;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--rows" && has_value) {
      const std::string rows = value();
      if (rows != "25" && rows != "50") return usage_error("--rows takes 25 or 50, not " + rows);
      shot.rows = std::stoi(rows);
    } else if (arg == "--scale" && has_value) {
      const std::string n = value();
      if (!parse_int(n, 1, 4, png.scale)) return usage_error("--scale takes 1 to 4, not " + n);
    } else if (arg == "--thumb" && has_value) {
      const std::string w = value();
      if (!parse_int(w, 1, 65535, png.thumb_width))
        return usage_error("--thumb takes a width in pixels, not " + w);
    } else if (arg == "-j" && has_value) {
      const std::string n = value();
      if (!parse_int(n, 1, 1024, jobs)) return usage_error("-j takes a number of files, not " + n);
    } else if (arg == "--png" && has_value) {
      png_out = value();
      if (png_out.empty()) return usage_error("--png takes a file name, not an empty one");
    } else if (arg == "--cells" && has_value) {
      cells_out = value();
      if (cells_out.empty()) return usage_error("--cells takes a file name or -, not an empty one");
    } else if (arg == "--out" && has_value) {
      out_dir = value();
      out_given = true;
    } else if (arg.starts_with("-") && arg != "-") {
      std::string message = takes_value(arg) ? "a value after " : "unknown option ";
      message += arg;
      return usage_error(message);
    } else {
      files.push_back(arg);
    }
  }
  if (png.thumb_width > 0 && png.scale != 1)
    return usage_error("--scale and --thumb cannot be used together");
  if (json && !info) return usage_error("--json goes with --info");
  if (files.empty()) return usage_error("no file named");
  if (full && screen) return usage_error("--full and --screen cannot be used together");
  if (sauce && no_sauce) return usage_error("--sauce and --no-sauce cannot be used together");
  if (out_given && out_dir.empty()) return usage_error("--out takes a folder, not an empty name");
  // A converter (--out, or a file with no output named) draws the whole picture as the art's
  // SAUCE record says; the named outputs are the viewer's screenshot unless told otherwise.
  const bool converter = out_given || (png_out.empty() && cells_out.empty());
  shot.full = converter ? !screen : full;
  options.sauce = converter ? !no_sauce : sauce;
  // The options as given: the explicit ones hold with or without a record.
  const ansishot::ConvertOptions given = ansishot::options_for(options, nullptr);

  if (info) {
    int status = 0;
    for (const std::string& file : files) {
      ansishot::SauceScan scan;
      std::string error;
      if (!ansishot::scan_sauce_file(file, scan, error)) {
        status = fail(error);
        continue;
      }
      const std::string text = json ? ansishot::sauce_json(file, scan) + "\n"
                                    : ansishot::sauce_text(ansishot::shown(file), scan);
      std::fputs(text.c_str(), stdout);
    }
    return std::fflush(stdout) == 0 ? status : 1;
  }

  if (out_given) {
    if (!png_out.empty() || !cells_out.empty())
      return usage_error("--out names the PNGs itself: no --png or --cells with it");
    return ansishot::run_batch(files, {given, out_dir, jobs});
  }

  if (files.size() > 1) return usage_error("one file at a time without --out");
  std::string error;
  if (converter) {
    // FILE.png beside the file, or in the current folder when that one cannot be written.
    const std::filesystem::path file(files[0]);
    const std::string png_name = file.filename().string() + ".png";
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0 && ::faccessat(dir_fd, ".", W_OK, AT_EACCESS) != 0) {
      ::close(dir_fd);
      dir_fd = -1;
    }
    const bool beside = dir_fd >= 0;
    const bool ok = ansishot::convert(files[0], files[0], given, beside ? dir_fd : AT_FDCWD,
                                      png_name, nullptr, error);
    if (beside) ::close(dir_fd);
    if (!ok) return fail(error);
    if (!beside)
      std::fprintf(stderr, "ansishot: %s cannot be written: %s is in the current folder\n",
                   ansishot::shown(folder.string()).c_str(), ansishot::shown(png_name).c_str());
    return 0;
  }
  const bool cells_to_stdout = cells_out == "-";
  std::unique_ptr<std::FILE, FileCloser> cells_file;
  std::FILE* cells = nullptr;
  if (cells_to_stdout) {
    cells = stdout;
  } else if (!cells_out.empty()) {
    cells_file.reset(std::fopen(cells_out.c_str(), "w"));
    if (!cells_file) return fail(cells_out + ": " + std::strerror(errno));
    cells = cells_file.get();
  }
  if (!ansishot::convert(files[0], files[0], given, AT_FDCWD, png_out, cells, error))
    return fail(error);
  if (cells != nullptr) {
    const bool flushed = std::fflush(cells) == 0;
    const bool closed = cells_file ? std::fclose(cells_file.release()) == 0 : true;
    if (!flushed || !closed)
      return fail((cells_to_stdout ? std::string("standard output") : cells_out) +
                  ": write failed");
  }
  return 0;
}
