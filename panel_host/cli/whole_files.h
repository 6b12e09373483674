// Files whole: whether one is there, its text read or written at once, and
// folders made, for every part of the cli. State: none.
#pragma once

#include <string>

namespace panelhost {

bool FileThere(const std::string& path);
// The whole of a file appended to `text`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* text);
// False, and "cannot write PATH" in `error` (when given), when it cannot be written whole.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error);
// Makes the folder and those above it; false when it is not a folder after,
// and why in `why` (when given): which part stands as a file, or what the
// system said when that part could not be made.
bool MakeFolders(const std::string& folder, std::string* why = nullptr);
// What the system says of an error code, on one line ("Access denied.").
std::string SystemText(unsigned long code);

}  // namespace panelhost
