// The module's own globals, found where a debugger finds them: the COFF
// symbol table that the build leaves in the module's file names each one's
// section and offset. A test reads the real module's state in place this way,
// without the module carrying anything for it.
#pragma once

#include <windows.h>

#include <stdint.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

namespace module_symbols {

// Each named symbol's offset from the image's base (its RVA).
inline std::map<std::string, uint32_t> ReadSymbols(const std::string& file) {
    std::map<std::string, uint32_t> symbols;
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return symbols;
    std::vector<uint8_t> bytes(GetFileSize(h, nullptr));
    DWORD read = 0;
    BOOL ok = ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(h);
    if (!ok || read != bytes.size() || bytes.size() < sizeof(IMAGE_DOS_HEADER)) return symbols;
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    size_t fileHeaderAt = static_cast<size_t>(dos->e_lfanew) + 4;
    if (fileHeaderAt + sizeof(IMAGE_FILE_HEADER) > bytes.size()) return symbols;
    IMAGE_FILE_HEADER header;
    memcpy(&header, bytes.data() + fileHeaderAt, sizeof(header));
    size_t sectionsAt = fileHeaderAt + sizeof(header) + header.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections(header.NumberOfSections);
    if (sectionsAt + sections.size() * sizeof(IMAGE_SECTION_HEADER) > bytes.size()) return symbols;
    memcpy(sections.data(), bytes.data() + sectionsAt, sections.size() * sizeof(IMAGE_SECTION_HEADER));

    const size_t recordSize = 18;  // a COFF symbol record
    size_t tableAt = header.PointerToSymbolTable;
    size_t stringsAt = tableAt + static_cast<size_t>(header.NumberOfSymbols) * recordSize;
    if (tableAt == 0 || stringsAt + 4 > bytes.size()) return symbols;
    for (uint32_t i = 0; i < header.NumberOfSymbols; ++i) {
        const uint8_t* record = bytes.data() + tableAt + i * recordSize;
        uint32_t value;
        int16_t section;
        memcpy(&value, record + 8, 4);
        memcpy(&section, record + 12, 2);
        uint8_t auxiliaries = record[17];
        std::string name;
        uint32_t zeros, offset;
        memcpy(&zeros, record, 4);
        memcpy(&offset, record + 4, 4);
        if (zeros == 0) {
            if (stringsAt + offset < bytes.size()) name = reinterpret_cast<const char*>(bytes.data() + stringsAt + offset);
        } else {
            name.assign(reinterpret_cast<const char*>(record), strnlen(reinterpret_cast<const char*>(record), 8));
        }
        if (section >= 1 && section <= static_cast<int>(sections.size())) {
            symbols[name] = sections[section - 1].VirtualAddress + value;
        }
        i += auxiliaries;
    }
    return symbols;
}

// The address of a global of the loaded module; null when its file does not
// name it. A 32-bit module's C names carry a leading underscore.
inline void* Global(HMODULE module, const char* name) {
    static std::map<std::string, std::map<std::string, uint32_t>> cache;  // by the module's file
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    auto known = cache.find(path);
    if (known == cache.end()) known = cache.emplace(path, ReadSymbols(path)).first;
    const std::string plain = name;
    for (const std::string& candidate : {"_" + plain, plain}) {
        auto found = known->second.find(candidate);
        if (found != known->second.end()) return reinterpret_cast<uint8_t*>(module) + found->second;
    }
    return nullptr;
}

}  // namespace module_symbols
