// A file's bytes, read whole: what a test compares a written or a given file by.
#pragma once

#include <stdio.h>

#include <string>

// Empty when the file cannot be opened.
inline std::string ReadAll(const std::string& path) {
    std::string bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    char block[65536];
    for (size_t got; (got = fread(block, 1, sizeof(block), file)) > 0;) bytes.append(block, got);
    fclose(file);
    return bytes;
}
