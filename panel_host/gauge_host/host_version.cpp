// The host program's version block, which the module reads as the
// simulator's version: read from a program file, and written into a copy of
// one through UpdateResource, so that any A.B.C.D can be stood in for with a
// real version resource. Owns no state.
#include <stdio.h>   // snprintf
#include <stdlib.h>  // strtoul
#include <string.h>  // memcpy

#include "host_internal.h"

namespace panelhost {

namespace {

enum : WORD {
    VERSION_RESOURCE_ID = 1,  // VS_VERSION_INFO
    ENGLISH_US = 0x0409,
    UNICODE_CODE_PAGE = 1200,
    NODE_BINARY = 0,
    NODE_TEXT = 1,
};

// [SECTION] The version resource's nodes

// Every node: its length, its value's length, its type, its key, then its
// value and its children, each starting on a 32-bit boundary.
typedef std::vector<uint8_t> Bytes;

void Align(Bytes* bytes) {
    while (bytes->size() % 4 != 0) bytes->push_back(0);
}

void AppendWide(Bytes* bytes, const wchar_t* text) {
    for (const wchar_t* c = text;; ++c) {
        bytes->push_back(static_cast<uint8_t>(*c & 0xFF));
        bytes->push_back(static_cast<uint8_t>(*c >> 8));
        if (*c == 0) return;
    }
}

// valueLength counts bytes for a binary value, characters (with the closing
// null) for a text one, as the format says.
Bytes Node(const wchar_t* key, WORD type, const void* value, size_t valueBytes, WORD valueLength,
           const Bytes& children) {
    Bytes node(6, 0);
    AppendWide(&node, key);
    Align(&node);
    const uint8_t* v = static_cast<const uint8_t*>(value);
    node.insert(node.end(), v, v + valueBytes);
    if (!children.empty()) Align(&node);
    node.insert(node.end(), children.begin(), children.end());
    WORD header[3] = {static_cast<WORD>(node.size()), valueLength, type};
    memcpy(node.data(), header, sizeof(header));
    return node;
}

Bytes TextNode(const wchar_t* key, const std::wstring& text) {
    Bytes value;
    AppendWide(&value, text.c_str());
    return Node(key, NODE_TEXT, value.data(), value.size(), static_cast<WORD>(text.size() + 1), Bytes());
}

Bytes Joined(const std::vector<Bytes>& nodes) {
    Bytes all;
    for (const Bytes& node : nodes) {
        Align(&all);
        all.insert(all.end(), node.begin(), node.end());
    }
    return all;
}

Bytes VersionResource(const uint16_t parts[4], const std::string& text) {
    VS_FIXEDFILEINFO fixed = {};
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    fixed.dwFileVersionMS = fixed.dwProductVersionMS = MAKELONG(parts[1], parts[0]);
    fixed.dwFileVersionLS = fixed.dwProductVersionLS = MAKELONG(parts[3], parts[2]);
    fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    fixed.dwFileOS = VOS_NT_WINDOWS32;
    fixed.dwFileType = VFT_APP;
    std::wstring version(text.begin(), text.end());
    Bytes strings = Joined({TextNode(L"FileDescription", L"panelhost, a stand-in simulator"),
                            TextNode(L"FileVersion", version), TextNode(L"ProductName", L"kx4 gauges")});
    Bytes table = Node(L"040904B0", NODE_TEXT, nullptr, 0, 0, strings);
    DWORD translation = MAKELONG(ENGLISH_US, UNICODE_CODE_PAGE);
    Bytes var = Node(L"Translation", NODE_BINARY, &translation, sizeof(translation), sizeof(translation), Bytes());
    Bytes children = Joined({Node(L"StringFileInfo", NODE_TEXT, nullptr, 0, 0, table),
                             Node(L"VarFileInfo", NODE_TEXT, nullptr, 0, 0, var)});
    return Node(L"VS_VERSION_INFO", NODE_BINARY, &fixed, sizeof(fixed), sizeof(fixed), children);
}

// [SECTION] The program's own version blocks

BOOL CALLBACK NoteLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found) {
    reinterpret_cast<std::vector<WORD>*>(found)->push_back(language);
    return TRUE;
}

// The languages the file's version block is stored in (one, as built).
std::vector<WORD> VersionLanguages(const std::string& path) {
    std::vector<WORD> languages;
    HMODULE image = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (image == nullptr) return languages;
    EnumResourceLanguagesA(image, RT_VERSION, MAKEINTRESOURCEA(VERSION_RESOURCE_ID), NoteLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    FreeLibrary(image);
    return languages;
}

// The file's own blocks go, so that the new one is the only one read.
bool Restamp(HANDLE update, const std::vector<WORD>& languages, const Bytes& resource) {
    for (WORD language : languages) {
        if (!UpdateResourceA(update, RT_VERSION, MAKEINTRESOURCEA(VERSION_RESOURCE_ID), language, nullptr, 0)) {
            return false;
        }
    }
    return UpdateResourceA(update, RT_VERSION, MAKEINTRESOURCEA(VERSION_RESOURCE_ID), ENGLISH_US,
                           const_cast<uint8_t*>(resource.data()), static_cast<DWORD>(resource.size())) != 0;
}

}  // namespace

// [SECTION] Entry points

bool ParseVersion(const std::string& text, uint16_t parts[4]) {
    const char* at = text.c_str();
    for (int i = 0; i < 4; ++i) {
        if (*at < '0' || *at > '9') return false;
        char* end = nullptr;
        unsigned long part = strtoul(at, &end, 10);
        if (part > 0xFFFF || end - at > 5) return false;
        parts[i] = static_cast<uint16_t>(part);
        at = end;
        if (i < 3 && *at++ != '.') return false;
    }
    return *at == 0;
}

std::string VersionText(const uint16_t parts[4]) {
    char text[32];  // four numbers of at most five digits
    snprintf(text, sizeof(text), "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    return text;
}

std::string ProgramVersion(const std::string& path) {
    DWORD ignored = 0;
    DWORD sizeBytes = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (sizeBytes == 0) return "";
    std::vector<char> block(sizeBytes);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedBytes = 0;
    if (!GetFileVersionInfoA(path.c_str(), 0, sizeBytes, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedBytes) || fixed == nullptr ||
        fixedBytes < sizeof(VS_FIXEDFILEINFO)) {
        return "";
    }
    uint16_t parts[4] = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                         HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
    return VersionText(parts);
}

bool StampProgramVersion(const std::string& path, const std::string& version, std::string* error) {
    uint16_t parts[4] = {};
    if (!ParseVersion(version, parts)) {
        *error = "not a version A.B.C.D (four numbers of 0 to 65535): " + version;
        return false;
    }
    Bytes resource = VersionResource(parts, VersionText(parts));
    std::vector<WORD> languages = VersionLanguages(path);
    HANDLE update = BeginUpdateResourceA(path.c_str(), FALSE);
    bool written = update != nullptr && Restamp(update, languages, resource);
    DWORD code = GetLastError();
    if (update != nullptr && !EndUpdateResourceA(update, written ? FALSE : TRUE)) written = false;
    if (!written) *error = FormatText("cannot write the version block into %s (error %lu)", path.c_str(), code);
    return written;
}

}  // namespace panelhost
