// What the studio's server lets through: a request for the page, a file of
// the session's folder or the stream, from the builder's own browser only.
// A random token printed with the address (cryptographic random), a Host of
// 127.0.0.1 or localhost at the studio's port (a page of another site that
// renames itself to 127.0.0.1 by DNS is refused), an Origin of the studio's
// own or none, a path of its own files, each bounded. State: none.
#pragma once

#include <string>

namespace panelhost {

enum {
    STUDIO_TOKEN_BYTES = 16,           // 128 random bits, as 32 hexadecimal digits
    STUDIO_MAX_TARGET_CHARACTERS = 512,  // a request's path and query
    STUDIO_MAX_FILE_NAME_CHARACTERS = 64,
};

// STUDIO_TOKEN_BYTES from the system's random generator as hexadecimal
// digits; empty when the system gives none (the studio does not start).
std::string NewStudioToken();

// The parts of a request the guard judges, as the client sent them.
struct StudioRequest {
    std::string target;  // "/path?query"
    std::string host;    // the Host header
    std::string origin;  // the Origin header; empty: none was sent
};

enum class StudioRoute {
    Refused,   // answered 403, with the reason
    Missing,   // answered 404: nothing of that name is served
    Page,      // the page itself: "/"
    Stream,    // "/stream": the WebSocket of sound, state and controls
    File,      // "/session/NAME": a file of the session's folder
};

struct StudioVerdict {
    StudioRoute route = StudioRoute::Refused;
    std::string reason;  // why it is refused
    std::string file;    // a File's name (letters, digits, '.', '-', '_'; no leading dot)
};

StudioVerdict JudgeStudioRequest(const StudioRequest& request, int port, const std::string& token);

}  // namespace panelhost
