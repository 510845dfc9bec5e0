// ansishot: draws ANSI-art files with the viewer's renderer and writes the screen as a PNG
// and/or as a cell dump; with --out, a converter of whole folders and art packs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ansishot/batch.h"
#include "ansishot/convert.h"
#include "ansishot/output_names.h"
#include "ansishot/sauce.h"
#include "dos/names.h"
#include "launch/command_line.h"

namespace {

// The deleter drops fclose's result, which suits only the error paths: main releases the file and
// closes it itself once the conversion has succeeded, to see a last failed write.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Accepts the text only when strtol consumes all of it and the number lies in low..high; on false,
// value keeps its old content. With 1..4, "3" passes, "3x" stops at the x and fails, and "5" is
// out of range. A number too long for a long shows through errno, which is why that is cleared
// first.
bool parse_int(const std::string& text, int low, int high, int& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

// The cell dump's file, as the PNG's: a regular file of the name is replaced, anything else (a
// device, a FIFO, a folder, a symbolic link to whatever) is refused. Opened without blocking,
// so that a FIFO put in its place meanwhile is refused too rather than waited on.
std::FILE* open_cells(const std::string& path, std::string& error) {
  if (!ansishot::PngPictureWriter::replaceable(AT_FDCWD, path, error)) return nullptr;
  // There is no O_TRUNC here: the content may be cleared only once fstat has shown that the opened
  // descriptor, not just the name checked before, is a regular file.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    error = path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path + ": not a regular file, not replaced";
    return nullptr;
  }
  // Setting the flags to 0 drops O_NONBLOCK and leaves the access mode alone. The first step that
  // fails leaves f null with its errno; once fdopen succeeds the FILE owns fd, so fd is closed by
  // hand only on failure.
  std::FILE* f =
      ::ftruncate(fd, 0) == 0 && ::fcntl(fd, F_SETFL, 0) == 0 ? ::fdopen(fd, "w") : nullptr;
  if (f == nullptr) {
    error = path + ": " + std::strerror(errno);
    ::close(fd);
  }
  return f;
}

}  // namespace

// Reads the options, settles the defaults that depend on which outputs were named, then takes one
// of four paths: --info, --out, one file converted beside itself, or named outputs. The order of
// the tests decides which wins: --info returns before --out is looked at.
int main(int argc, char** argv) {
  // Past a file-size limit a write fails (and is reported) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  ansishot::remove_temporary_files_on_signals();
  std::vector<std::string> files;
  std::string rows_text, scale_text, thumb_text, jobs_text;
  // Optional, unlike the texts above, to tell an output not given from one given as an empty name,
  // which is refused below instead of silently turning the run into a converter.
  std::optional<std::string> png_given, cells_given, out_given;
  bool info = false, json = false;
  bool full = false, screen = false, sauce = false, no_sauce = false;
  ansishot::ConvertOptions options;
  ansishot::ShotOptions& shot = options.shot;
  ansishot::PngOptions& png = options.png;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  png.threads = cores;
  // Two separate counts start from cores: png.threads works within one picture, jobs is how many
  // files run at once, and -j changes only jobs.
  int jobs = cores;

  launch::CommandLine command_line(
      "ansishot",
      "Draws ANSI art as the viewer draws it (delay 0, no paging pause) with the viewer's\n"
      "renderer. As a converter (FILE alone, or --out) each file becomes its whole picture\n"
      "with its SAUCE record honoured: FILE alone writes FILE.png beside it (in the current\n"
      "folder when that one cannot be written). Named outputs take the viewer's last screen.");
  command_line.alias("h", "help");
  command_line.usage({"FILE [OPTION]...", "--out DIR [OPTION]... FILE_OR_FOLDER_OR_ZIP...",
                      "FILE [OPTION]... [--png OUT] [--cells OUT]", "--info [--json] FILE..."});
  command_line.operands("FILE", "an art file; with --out also a folder or a ZIP art pack", files);
  command_line.group("Named outputs");
  command_line.value("png", "OUT",
                     "a PNG in the VGA palette (4-bit palette; 640 pixels wide by default)",
                     png_given);
  command_line.value("cells", "OUT",
                     "one line a row, each cell 4 hex digits (character, attribute);\n"
                     "OUT '-' is standard output",
                     cells_given);
  command_line.group("What is drawn");
  command_line.value("rows", "25|50",
                     "the 80x25 mode (8x16 font) or the 80x50 mode (8x8 font); 25 by default",
                     rows_text);
  command_line.flag("mono", "the monochrome option: colour sequences have no effect", shot.mono);
  command_line.flag("full",
                    "the whole picture: every row scrolled off the top, then the screen\n"
                    "(a converter's default)",
                    full);
  command_line.flag("screen", "the viewer's last screen only (the default of --png and --cells)",
                    screen);
  command_line.group("How the PNG shows it");
  // These six switches are callbacks because each pair writes opposite values into one field, and
  // a switch not given must leave that field untouched rather than store false.
  command_line.flag("font9", "9-dot character cells, 720 pixels wide, as the VGA's text mode",
                    [&] { options.nine_dot = true; });
  command_line.flag("ice", "iCE colours: the blink bit selects a bright background",
                    [&] { options.ice = true; });
  command_line.flag("aspect", "stretched as on a 4:3 screen (each 400 lines shown as 480)",
                    [&] { options.aspect = true; });
  command_line.flag("font8", "8-dot cells (the opposite of --font9, to overrule a SAUCE record)",
                    [&] { options.nine_dot = false; });
  command_line.flag("no-ice", "no iCE colours (to overrule a SAUCE record)",
                    [&] { options.ice = false; });
  command_line.flag("square", "square pixels (to overrule a SAUCE record)",
                    [&] { options.aspect = false; });
  command_line.value("scale", "N", "N times as large (1 to 4), nearest neighbour", scale_text);
  command_line.value("thumb", "W", "a thumbnail W pixels wide", thumb_text);
  command_line.flag("sauce",
                    "honour the file's SAUCE record: the art ends before it, and its\n"
                    "iCE, letter-spacing and aspect flags apply (the options above win);\n"
                    "a converter's default",
                    sauce);
  command_line.flag("no-sauce", "draw the record as the viewer does, as part of the art", no_sauce);
  command_line.group("Many files");
  command_line.value("out", "DIR",
                     "every art file named, found in the folders or inside the ZIP packs\n"
                     "(.ans .asc .nfo .diz, any case) becomes DIR/NAME.png (a pack's files\n"
                     "under DIR/PACK/); a progress bar shows on a terminal; status 1 when\n"
                     "any file failed or was skipped",
                     out_given);
  command_line.value("j", "N", "N files at a time (default: one a core)", jobs_text);
  command_line.group("Information");
  command_line.flag("info", "the SAUCE record's fields, as text, or with --json as JSON", info);
  command_line.flag("json", "--info as JSON", json);
  if (const auto status = command_line.parse(argc, argv)) return *status;
  const std::string& program = command_line.program();
  auto usage_error = [&](const std::string& message) { return command_line.mistake(message); };
  // Returns 1 so that a caller can report and leave in one statement. Messages may contain file
  // names, so the whole text is escaped before it reaches the terminal.
  auto fail = [&](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), dos::escaped_name(message).c_str());
    return 1;
  };

  if (!rows_text.empty()) {
    if (rows_text != "25" && rows_text != "50")
      return usage_error("--rows takes 25 or 50, not " + rows_text);
    shot.rows = std::stoi(rows_text);
  }
  if (!scale_text.empty() && !parse_int(scale_text, 1, 4, png.scale))
    return usage_error("--scale takes 1 to 4, not " + scale_text);
  if (!thumb_text.empty() && !parse_int(thumb_text, 1, 65535, png.thumb_width))
    return usage_error("--thumb takes a width in pixels, not " + thumb_text);
  if (!jobs_text.empty() && !parse_int(jobs_text, 1, 1024, jobs))
    return usage_error("-j takes a number of files, not " + jobs_text);
  if (png_given && png_given->empty())
    return usage_error("--png takes a file name, not an empty one");
  if (cells_given && cells_given->empty())
    return usage_error("--cells takes a file name or -, not an empty one");
  // Empty names for --png and --cells have been refused, so from here an empty string means that
  // output was not asked for.
  const std::string png_out = png_given.value_or("");
  const std::string cells_out = cells_given.value_or("");
  const std::string out_dir = out_given.value_or("");
  // A thumbnail width replaces the scaled width altogether: --scale 2 --thumb 200 would give 200
  // pixels and lose the 2. An explicit --scale 1 is let through.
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
  // For example, art.ans alone gives full and sauce true; art.ans --cells - gives both false;
  // --out DIR --screen art.ans gives full false and sauce true. The contradictory pairs were
  // refused above, so one flag a line is enough.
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
        // A file that cannot be scanned sets the status to 1 for good, yet the remaining files are
        // still printed.
        status = fail(error);
        continue;
      }
      const std::string text = json ? ansishot::sauce_json(file, scan) + "\n"
                                    : ansishot::sauce_text(dos::escaped_name(file), scan);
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
    // The whole name is kept, so art/logo.ans gives logo.ans.png and does not collide with the
    // picture of art/logo.asc.
    const std::string png_name = file.filename().string() + ".png";
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Write permission is tested for the effective user, since opening a folder for reading says
    // nothing about it. Both an unopenable and an unwritable folder end as -1 and lead to the
    // current folder.
    if (dir_fd >= 0 && ::faccessat(dir_fd, ".", W_OK, AT_EACCESS) != 0) {
      ::close(dir_fd);
      dir_fd = -1;
    }
    // AT_FDCWD is not a descriptor to close, so this flag, not the value handed to convert,
    // decides about the close below.
    const bool beside = dir_fd >= 0;
    const bool ok = ansishot::convert(files[0], files[0], given, beside ? dir_fd : AT_FDCWD,
                                      png_name, nullptr, error);
    // Closed only after convert, which names its output relative to this descriptor, and before
    // the result is looked at, so both outcomes release it.
    if (beside) ::close(dir_fd);
    if (!ok) return fail(error);
    if (!beside)
      std::fprintf(stderr, "%s: %s cannot be written: %s is in the current folder\n",
                   program.c_str(), dos::escaped_name(folder.string()).c_str(),
                   dos::escaped_name(png_name).c_str());
    return 0;
  }
  const bool cells_to_stdout = cells_out == "-";
  // Owns just a file opened here. cells is the borrowed pointer used for writing; it may be
  // stdout, which the deleter must not close.
  std::unique_ptr<std::FILE, FileCloser> cells_file;
  std::FILE* cells = nullptr;
  if (cells_to_stdout) {
    cells = stdout;
  } else if (!cells_out.empty()) {
    cells_file.reset(open_cells(cells_out, error));
    if (!cells_file) return fail(error);
    cells = cells_file.get();
  }
  // png_out is empty or cells is null when only the other was asked for; both cannot be absent, as
  // the run would then have been a converter.
  if (!ansishot::convert(files[0], files[0], given, AT_FDCWD, png_out, cells, error))
    return fail(error);
  if (cells != nullptr) {
    // Both steps run before either result is judged, as a buffered write error may first show at
    // fflush or fclose. release takes the file from the deleter, which would otherwise close it a
    // second time. Standard output is only flushed.
    const bool flushed = std::fflush(cells) == 0;
    const bool closed = cells_file ? std::fclose(cells_file.release()) == 0 : true;
    if (!flushed || !closed)
      return fail((cells_to_stdout ? std::string("standard output") : cells_out) +
                  ": write failed");
  }
  return 0;
}
