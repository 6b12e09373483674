// Converting between UTF-8, UTF-16 and the ANSI code page, and escaping
// control characters. Holds no state.
#include "text_encoding.h"

#include <windows.h>
#include <shellapi.h>  // CommandLineToArgvW

#include <stdio.h>  // snprintf

namespace panelhost {

namespace {

// The code pages of MultiByteToWideChar and WideCharToMultiByte, the whole text at once.
std::wstring WideOf(const std::string& text, UINT codePage) {
    // A zero length makes the Windows call fail, so empty text returns before it.
    if (text.empty()) return std::wstring();
    // The first call only measures, in UTF-16 units. The size is passed explicitly, so no
    // terminator is counted or written. With no flags set, invalid bytes are replaced rather than
    // failing the call.
    int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

// False when a character had no place in the code page (or the conversion failed).
bool BytesOf(const std::wstring& wide, UINT codePage, std::string* text) {
    text->clear();
    if (wide.empty()) return true;
    // UTF-8 takes neither flag nor the question of a default character.
    bool utf8 = codePage == CP_UTF8 || (codePage == CP_ACP && GetACP() == CP_UTF8);
    // Without this flag Windows may swap a character for a lookalike and report nothing lost, and
    // a path could then name another file. For UTF-8 the call fails unless the default-character
    // pointer is null.
    DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    BOOL* usedDefault = utf8 ? nullptr : &defaulted;
    int count = static_cast<int>(wide.size());
    int length = WideCharToMultiByte(codePage, flags, wide.data(), count, nullptr, 0, nullptr, usedDefault);
    if (length <= 0) return false;
    text->assign(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), count, &(*text)[0], length, nullptr, usedDefault);
    // The text is filled even when this is false, with the default character where one had no
    // place.
    return !defaulted;
}

}  // namespace

// [SECTION] UTF-8 and UTF-16

std::wstring Widen(const std::string& utf8) { return WideOf(utf8, CP_UTF8); }

// The result of BytesOf is dropped: a failed conversion gives empty text.
std::string Narrow(const std::wstring& wide) {
    std::string text;
    BytesOf(wide, CP_UTF8, &text);
    return text;
}

std::vector<std::string> CommandLineArguments() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
    // The argument array and its strings are one block, freed once after the copies are made.
    LocalFree(wide);
    return arguments;
}

// [SECTION] Code points

uint32_t NextCodePoint(const std::string& utf8, size_t* at) {
    // `*at` must lie inside the text. It moves by one byte at once and further only for a whole
    // valid sequence, so callers' loops always end and decoding resumes right after a bad lead
    // byte.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t i = *at, size = utf8.size();
    unsigned char lead = bytes[i];
    *at = i + 1;
    if (lead < 0x80) return lead;
    // C0 and C1 could only begin overlong forms, and F5 and above only codes past 10FFFF.
    int more = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : -1;
    if (more < 0 || i + static_cast<size_t>(more) >= size) return REPLACEMENT_CHARACTER;
    // The mask keeps the lead's payload bits: 1F, 0F or 07 for one, two or three following bytes.
    // E2 82 AC gives 2, then 82, then 20AC.
    uint32_t code = lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
        unsigned char next = bytes[i + k];
        if ((next & 0xC0) != 0x80) return REPLACEMENT_CHARACTER;
        code = code << 6 | (next & 0x3F);
    }
    static const uint32_t LOWEST[] = {0, 0x80, 0x800, 0x10000};  // below these a sequence is overlong
    // The lead alone cannot rule these out: E0 80 80 decodes to 0, ED A0 80 to the surrogate D800,
    // F4 90 80 80 to 110000.
    if (code < LOWEST[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return REPLACEMENT_CHARACTER;
    *at = i + 1 + more;
    return code;
}

void AppendUtf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        // The shift binds tighter than the or: E9 becomes C3 A9.
        out->push_back(static_cast<char>(0xC0 | code >> 6));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | code >> 12));
        out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | code >> 18));
        out->push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool IsUtf8(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        size_t from = at;
        // U+FFFD itself, written in the text, is three bytes; a replaced byte is one.
        if (NextCodePoint(bytes, &at) == REPLACEMENT_CHARACTER && at == from + 1) return false;
    }
    return true;
}

// The second range is DEL and the C1 controls, among them 9B, which some terminals take as the
// start of an escape sequence.
bool IsControl(uint32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

std::string VisibleEscape(uint32_t code) {
    char text[8];
    snprintf(text, sizeof(text), "\\x%02X", static_cast<unsigned>(code & 0xFF));
    return text;
}

// [SECTION] The ANSI code page

std::string FromAnsi(const std::string& ansi) { return Narrow(WideOf(ansi, CP_ACP)); }

bool ToAnsi(const std::string& utf8, std::string* ansi) {
    // Checked first, because Widen would turn bad bytes into U+FFFD and hide them.
    if (!IsUtf8(utf8)) return false;
    return BytesOf(Widen(utf8), CP_ACP, ansi);
}

bool AnsiPath(const std::string& path, std::string* ansi) {
    if (ToAnsi(path, ansi)) return true;
    std::wstring wide = Widen(path);
    // Asked for the size, the call counts the terminator; once it fills the buffer, it does not. A
    // second length that reaches the buffer's size therefore means the path did not fit.
    DWORD length = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (length == 0) return false;  // not there, or no short name to give
    std::wstring shortPath(length, L'\0');
    length = GetShortPathNameW(wide.c_str(), &shortPath[0], length);
    if (length == 0 || length >= shortPath.size()) return false;
    shortPath.resize(length);
    return BytesOf(shortPath, CP_ACP, ansi);
}

std::string AnsiCodePageName() { return "the ANSI code page (" + std::to_string(GetACP()) + ")"; }

// The choice is made for the whole text: one invalid byte sends all of it through the ANSI code
// page.
std::string TextAsUtf8(const std::string& bytes) { return IsUtf8(bytes) ? bytes : FromAnsi(bytes); }

// [SECTION] What is printed

std::string TerminalText(const std::string& utf8) {
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
        uint32_t code = NextCodePoint(utf8, &at);
        // A carriage return is escaped too, as \x0D, since it would let later text overwrite the
        // line.
        if (code == '\t' || code == '\n' || !IsControl(code)) AppendUtf8(code, &out);
        else out += VisibleEscape(code);
    }
    return out;
}

}  // namespace panelhost
