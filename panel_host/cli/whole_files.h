// Files whole: whether one is there, its text read or written at once, and
// folders made, for every part of the cli; and a path joined from one given.
// Paths are UTF-8 (text_encoding.h), opened with Windows' wide calls. State: none.
#pragma once

#include <stdio.h>  // FILE

#include <string>

namespace panelhost {

bool FileThere(const std::string& path);
bool IsFolder(const std::string& path);
// A path made full against the current folder, in its long form where it
// is there (no short 8.3 names); the path itself when that fails.
std::string FullPath(const std::string& path);
// Whether this program runs under Wine (its paths then came from a Unix shell).
bool UnderWine();
// The whole of a file appended to `text`; false, with Windows' last error
// saying why, when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* text);
// False, and "cannot write PATH" in `error` (when given), when it cannot be written whole.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error);
// Makes the folder and those above it; false when it is not a folder after,
// and why in `why` (when given): which part stands as a file, or what the
// system said when that part could not be made.
bool MakeFolders(const std::string& folder, std::string* why = nullptr);
// What the system says of an error code, on one line ("Access denied.").
std::string SystemText(unsigned long code);
// fopen of a UTF-8 path.
FILE* OpenFile(const std::string& path, const char* mode);
bool RemoveFile(const std::string& path);

// `name` under `folder`, joined with the separator the folder is written
// with (its last one), so that a path printed from one a builder gave reads
// as they wrote it; a folder written without one takes the system's own
// ('/' under Wine, whose paths a Unix shell gave, '\' on Windows).
std::string JoinPath(const std::string& folder, const std::string& name);
char SeparatorOf(const std::string& path);

}  // namespace panelhost
