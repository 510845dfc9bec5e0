/*
 * Runs the viewer's renderer on a headless machine and collects the cells it leaves. shoot hands
 * its arguments to take_screen through the global job and reads the outcome of the open back from
 * it after pc::run. Rows scrolled off arrive through a hook during painting, so they land in the
 * picture ahead of the final screen.
 */
#include "shot.h"

#include <cerrno>
#include <cstring>

#include "dos/files.h"
#include "dos/program.h"
#include "host/headless.h"
#include "pc/machine.h"
#include "viewer/viewer.h"

namespace ansishot {

namespace {

// What the entry below works on: pc::run takes a plain function.
struct Job {
  const std::string* path;
  const ShotOptions* options;
  Picture* picture;
  bool opened;
  int open_errno;
};
Job job;

void take_screen() {
  const ShotOptions& options = *job.options;
  Picture& picture = *job.picture;
  pc::Video& video = pc::machine().video;
  // The mode comes first because the glyph height and row count read below depend on it.
  if (options.rows == 50) video.set_mode(pc::mode_text80x50);
  picture.char_height = video.char_height();
  if (options.full)
    video.on_scroll_off = [&picture](std::span<const std::uint8_t> row) {
      picture.cells.insert(picture.cells.end(), row.begin(), row.end());
    };

  viewer::botline = static_cast<std::int16_t>(video.rows() - 1);
  viewer::status = options.mono ? viewer::opt_monoc : 0;
  viewer::msdelay = 0;
  // Cleared so that a failed open that sets no errno is reported as "not a file" rather than with
  // an old error.
  errno = 0;
  const int f = pc::dos::open_read(job.path->c_str());
  job.opened = f > 0;
  job.open_errno = errno;
  if (job.opened) {
    viewer::paint(f);
    pc::dos::close(f);
  }
  // The hook captures a local of this function, so it is removed before the return.
  video.on_scroll_off = nullptr;

  const std::uint8_t* screen = video.page(0);
  picture.cells.insert(picture.cells.end(), screen, screen + video.rows() * row_bytes);
}

}  // namespace

bool shoot(const std::string& path, const ShotOptions& options, Picture& picture,
           std::string& error) {
  picture = Picture{};
  job = Job{&path, &options, &picture, false, 0};
  pc::HeadlessHost host;
  const int status = pc::run(take_screen, host, "ansishot");
  if (!job.opened) {
    error = path + ": " + (job.open_errno != 0 ? std::strerror(job.open_errno) : "not a file");
    return false;
  }
  if (status != 0) {
    error = path + ": the renderer stopped with status " + std::to_string(status);
    return false;
  }
  return true;
}

}  // namespace ansishot
