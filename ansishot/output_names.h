// Names of the PNGs a batch writes under its output folder, made safe whatever a pack's entry
// names hold: nothing outside the folder is ever named or written.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ansishot {

// Whether a file name is art by its extension (.ans .asc .nfo .diz, any case).
bool is_art_name(const std::string& name);
bool is_zip_name(const std::string& name);
// The name without its extension (a pack's folder).
std::string stem(const std::string& name);

// The components of an entry name of a pack ('/' or '\' between them), each made a safe file
// name (control bytes become '_'); nothing when the name climbs out ("..") or is absolute.
std::optional<std::vector<std::string>> safe_components(const std::string& entry_name);

// Opens (making them as needed) the folders `dirs` under the folder open as `root_fd`,
// following no symbolic link; the result is a descriptor to close, or -1 with errno set.
int open_folders(int root_fd, const std::vector<std::string>& dirs);

}  // namespace ansishot
