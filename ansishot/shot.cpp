#include "ansishot/shot.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/files.h"
#include "dos/program.h"
#include "host/headless.h"
#include "pc/machine.h"
#include "viewer/viewer.h"

namespace ansishot {

namespace {

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Draws the file at `path` with the viewer's renderer as the viewer does (delay 0, no paging
// pause) and hands the rows to `sink`: those scrolled off the top first, if asked, then the
// screen. False when the renderer could not open the file.
bool take_screen(const std::string& path, const ShotOptions& options, RowSink& sink) {
  pc::Video& video = pc::machine().video;
  if (options.rows == 50) video.set_mode(pc::mode_text80x50);
  sink.begin(video.char_height());
  if (options.full)
    video.on_scroll_off = [&sink](std::span<const std::uint8_t> row) { sink.row(row.data()); };

  viewer::botline = static_cast<std::int16_t>(video.rows() - 1);
  viewer::status = options.mono ? viewer::opt_monoc : 0;
  viewer::msdelay = 0;
  const int f = dos::open_read(path.c_str());
  if (f > 0) {
    viewer::paint(f);
    dos::close(f);
  }
  video.on_scroll_off = nullptr;

  const std::uint8_t* screen = video.page(0);
  for (int r = 0; r < video.rows(); ++r) sink.row(screen + r * row_bytes);
  return f > 0;
}

// A copy of the first `bytes` bytes of `from` in an unnamed file in memory (nothing on disk,
// nothing left behind however the process ends).
int copy_prefix(int from, std::uint64_t bytes) {
  const int fd = ::memfd_create("ansishot-art", MFD_CLOEXEC);
  if (fd < 0) return -1;
  char buffer[1 << 16];
  while (bytes != 0) {
    const ssize_t n = ::read(from, buffer, std::min<std::uint64_t>(bytes, sizeof buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (::write(fd, buffer, static_cast<std::size_t>(n)) != n) {
      ::close(fd);
      return -1;
    }
    bytes -= static_cast<std::uint64_t>(n);
  }
  return fd;
}

class Collector : public RowSink {
 public:
  explicit Collector(Picture& picture) : picture_(picture) {}
  void begin(int char_height) override { picture_.char_height = char_height; }
  void row(const std::uint8_t* cells) override {
    picture_.cells.insert(picture_.cells.end(), cells, cells + row_bytes);
  }

 private:
  Picture& picture_;
};

}  // namespace

bool shoot(const std::string& path, const ShotOptions& options, RowSink& sink, std::string& error) {
  // Opened without blocking, so that a FIFO in the file's place cannot stop the run.
  Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = path + (S_ISDIR(st.st_mode) ? ": is a folder" : ": not a regular file");
    return false;
  }
  Fd art;
  if (options.art_bytes < static_cast<std::uint64_t>(st.st_size)) {
    art.fd = copy_prefix(file.fd, options.art_bytes);
    if (art.fd < 0) {
      error = path + ": cannot make a temporary copy: " + std::strerror(errno);
      return false;
    }
  }
  // The renderer opens the file the way a DOS program does; it is given this very file.
  const std::string opened_as = "/proc/self/fd/" + std::to_string(art.fd >= 0 ? art.fd : file.fd);
  bool opened = false;
  host::HeadlessHost host;
  const int status =
      dos::run([&] { opened = take_screen(opened_as, options, sink); }, host, "ansishot");
  if (!opened) {
    error = path + ": the renderer could not open it";
    return false;
  }
  if (status != 0) {
    error = path + ": the renderer stopped with status " + std::to_string(status);
    return false;
  }
  return true;
}

bool shoot(const std::string& path, const ShotOptions& options, Picture& picture,
           std::string& error) {
  picture = Picture{};
  Collector collector(picture);
  return shoot(path, options, collector, error);
}

}  // namespace ansishot
