// The suite's file work: a text file read or written whole, folders made.
// State: none.
#pragma once

#include <string>

namespace panelhost {

// The whole of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// False, and "cannot write PATH" in `error`, when it cannot be written whole.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error);
// Makes the folder and those above it; false when it is not there after.
bool MakeFolders(const std::string& folder);
bool FileThere(const std::string& path);

}  // namespace panelhost
