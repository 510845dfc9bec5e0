/*
 * Turns a command-line operand into the state the program starts in: a changed current directory
 * or a mounted pack. enter_operand() sorts the operand by what stat() finds, and each refusal
 * prints one line and yields status 2. What a pack has to say is kept in pack_report, so
 * report_place() has nothing to print unless enter_operand() mounted a pack earlier.
 * listing_place() stands apart and runs a directory search of its own.
 */
#include "launch/operand.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "dos/files.h"
#include "dos/names.h"
#include "dos/pack.h"

namespace launch {

namespace {

bool is_pack_name(const std::string& name) {
  // The size test keeps the pointer inside the string and turns down a bare ".zip"; "a.zip" is
  // compared from offset 1.
  return name.size() > 4 && ::strcasecmp(name.c_str() + name.size() - 4, ".zip") == 0;
}

// What the mounted pack has to say after the run.
struct PackReport {
  std::string pack;  // its name, escaped
  std::vector<std::string> skipped;
  // Held by pointer, so report_place() reads the list as it stands after the run; null while no
  // pack is mounted.
  std::shared_ptr<const std::vector<std::string>> damaged;
};
PackReport pack_report;

int refuse(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  return 2;
}

}  // namespace

std::optional<int> enter_operand(const std::string& operand, const char* program,
                                 std::string* file) {
  const std::string shown = dos::escaped_name(operand);
  struct stat st {};
  if (::stat(operand.c_str(), &st) != 0) {
    // Saved first, since building the message may change errno.
    const int e = errno;
    return refuse(program, "cannot open " + shown + ": " + std::strerror(e));
  }
  if (S_ISDIR(st.st_mode)) {
    if (::chdir(operand.c_str()) != 0) {
      const int e = errno;
      return refuse(program, "cannot enter " + shown + ": " + std::strerror(e));
    }
    return std::nullopt;
  }
  // stat() follows links, so a link to a file passes; devices, FIFOs and sockets stop here.
  if (!S_ISREG(st.st_mode)) return refuse(program, shown + ": not a file or a folder");
  if (is_pack_name(operand)) {
    dos::PackMount pack = dos::open_pack(operand);
    if (!pack.folder) return refuse(program, "cannot read the pack " + shown + ": " + pack.error);
    pack_report = {shown, std::move(pack.skipped), std::move(pack.damaged)};
    dos::mount(std::move(pack.folder));
    return std::nullopt;
  }
  if (file == nullptr)
    return refuse(program, shown + ": not a folder" + " (a folder or a ZIP pack is taken)");
  // Opened as the program will open it, without waiting, so that what cannot be read is said
  // now rather than shown as an empty screen.
  const int fd = ::open(operand.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    return refuse(program, "cannot read " + shown + ": " + std::strerror(e));
  }
  ::close(fd);
  // "docs/a.txt" gives "docs" and "a.txt", and "a.txt" gives ".". "/a.txt" needs its own case, as
  // the part before its slash is empty.
  const std::size_t slash = operand.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : operand.substr(0, slash);
  // `*file` is set only after this succeeds, so a refusal leaves the caller's string alone.
  if (::chdir(folder.c_str()) != 0) {
    const int e = errno;
    return refuse(program, "cannot enter " + dos::escaped_name(folder) + ": " + std::strerror(e));
  }
  *file = slash == std::string::npos ? operand : operand.substr(slash + 1);
  return std::nullopt;
}

void report_place(const char* program) {
  const PackReport& r = pack_report;
  for (const std::string& line : r.skipped)
    std::fprintf(stderr, "%s: %s: left out %s\n", program, r.pack.c_str(), line.c_str());
  if (r.damaged)
    for (const std::string& line : *r.damaged)
      std::fprintf(stderr, "%s: %s: damaged %s\n", program, r.pack.c_str(), line.c_str());
}

std::optional<ListingPlace> listing_place(const char* pattern, const std::string& name) {
  dos::FindData fd;
  std::optional<std::size_t> at;
  std::size_t n = 0;
  // The search runs on after a match because n must end as the full count: B in A, B, C gives
  // index 1, count 3.
  for (int rc = dos::findfirst(pattern, fd, 0); rc == 0; rc = dos::findnext(fd), ++n)
    if (!at && fd.name == name) at = n;
  if (!at) return std::nullopt;
  return ListingPlace{*at, n};
}

}  // namespace launch
