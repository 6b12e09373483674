// Writing JSON text: strings escaped for JSON and for a page's <script>
// block (no "</" inside), numbers as JSON takes them (no NaN).
#pragma once

#include <math.h>   // isfinite
#include <stdio.h>  // snprintf

#include <string>

namespace panelhost {

inline std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '<': out += "\\u003c"; break;  // keeps "</script>" out of the page's data block
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            default:
                if (c < 0x20 || c >= 0x80) {
                    // Text of the module and the files is ANSI: anything past ASCII as its Latin-1 code point.
                    char escaped[8];
                    snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

inline std::string JsonNumber(double value) {
    if (!isfinite(value)) return "null";
    char text[32];
    snprintf(text, sizeof(text), "%.10g", value);
    return text;
}

// Seconds on a run's timeline, to the tenth of a millisecond.
inline std::string JsonSeconds(double seconds) {
    char text[32];
    snprintf(text, sizeof(text), "%.4f", seconds);
    return text;
}

}  // namespace panelhost
