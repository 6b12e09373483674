// The code pages panelhost's text meets: its own text and paths are UTF-8;
// Windows takes them as UTF-16 (the W calls); the module and the profile
// calls on its behalf take the ANSI code page; a scenario may be written in
// either. One place converts between them, and escapes what a terminal
// would obey rather than show. State: none.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace panelhost {

// [SECTION] UTF-8 and UTF-16

// A byte that begins no valid sequence becomes U+FFFD.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
// The program's arguments from its UTF-16 command line, argv[0] first.
std::vector<std::string> CommandLineArguments();

// [SECTION] Code points

enum : uint32_t { REPLACEMENT_CHARACTER = 0xFFFD };
// The character at *at, and *at past it; U+FFFD (and one byte on) where the
// bytes there are no valid UTF-8 (overlong, a surrogate, past U+10FFFF).
uint32_t NextCodePoint(const std::string& utf8, size_t* at);
void AppendUtf8(uint32_t codePoint, std::string* out);
bool IsUtf8(const std::string& bytes);
// A control character (C0, DEL, C1) as "\xHH", visible and obeyed by nothing.
std::string VisibleEscape(uint32_t codePoint);
bool IsControl(uint32_t codePoint);

// [SECTION] The ANSI code page (the module's, and the profile calls')

// The module's own text (its boxes, its variables' names) as UTF-8.
std::string FromAnsi(const std::string& ansi);
// False when the text holds a character the ANSI code page has not.
bool ToAnsi(const std::string& utf8, std::string* ansi);
// A path as the module can take it: in the ANSI code page, else its short
// (8.3) name where the volume keeps one; false when neither holds it.
bool AnsiPath(const std::string& path, std::string* ansi);
// "the ANSI code page (1252)": how a refusal names it.
std::string AnsiCodePageName();

// A file's text as UTF-8: itself when it is valid UTF-8, else read in the
// ANSI code page (a file Notepad saved as "ANSI").
std::string TextAsUtf8(const std::string& bytes);

// [SECTION] What is printed

// The text with every control character but tab and line feed shown as
// "\xHH": a scenario's text on a terminal, where ESC, CR or BEL would act.
std::string TerminalText(const std::string& utf8);

}  // namespace panelhost
