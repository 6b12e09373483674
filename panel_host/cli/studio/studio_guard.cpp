// The studio's guard: the token made and compared in constant time, the
// Host and Origin compared with the studio's own address, the path matched
// against the few the studio serves. Holds no state.
#include "studio_guard.h"

#include <windows.h>
#include <bcrypt.h>  // BCryptGenRandom: the system's cryptographic generator

#include <ctype.h>  // tolower, isalnum

namespace panelhost {

namespace {

const char SESSION_PREFIX[] = "/session/";

std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Equal texts of equal length take the same time to compare whatever they hold.
bool SameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

bool OwnHost(const std::string& host, int port) {
    std::string lower = Lower(host);
    std::string at = ":" + std::to_string(port);
    return lower == "127.0.0.1" + at || lower == "localhost" + at;
}

bool OwnOrigin(const std::string& origin, int port) {
    std::string lower = Lower(origin);
    std::string at = ":" + std::to_string(port);
    return lower == "http://127.0.0.1" + at || lower == "http://localhost" + at;
}

// The value of `name` in a query "a=1&b=2"; false when it is not there once.
bool QueryValue(const std::string& query, const std::string& name, std::string* value) {
    int found = 0;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        if (pair.compare(0, name.size() + 1, name + "=") == 0) {
            *value = pair.substr(name.size() + 1);
            ++found;
        }
        start = end + 1;
    }
    return found == 1;
}

// A name the session's folder holds as it is: no folder, no leading dot, no
// character a path could make anything else of.
bool PlainFileName(const std::string& name) {
    if (name.empty() || name.size() > STUDIO_MAX_FILE_NAME_CHARACTERS || name[0] == '.') return false;
    for (char c : name) {
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
    }
    return true;
}

StudioVerdict Refuse(const std::string& reason) {
    StudioVerdict verdict;
    verdict.reason = reason;
    return verdict;
}

}  // namespace

std::string NewStudioToken() {
    unsigned char bytes[STUDIO_TOKEN_BYTES];
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return "";
    static const char DIGITS[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += DIGITS[b >> 4];
        token += DIGITS[b & 15];
    }
    return token;
}

StudioVerdict JudgeStudioRequest(const StudioRequest& request, int port, const std::string& token) {
    if (request.target.size() > STUDIO_MAX_TARGET_CHARACTERS) return Refuse("the request's path is too long");
    if (!OwnHost(request.host, port)) return Refuse("the request's Host is not the studio's own address");
    if (!request.origin.empty() && !OwnOrigin(request.origin, port)) return Refuse("the request comes from another site");
    size_t question = request.target.find('?');
    std::string path = request.target.substr(0, question);
    std::string query = question == std::string::npos ? "" : request.target.substr(question + 1);
    std::string given;
    if (token.empty() || !QueryValue(query, "token", &given) || !SameSecret(given, token)) {
        return Refuse("the request does not carry the studio's token");
    }
    StudioVerdict verdict;
    if (path == "/") verdict.route = StudioRoute::Page;
    else if (path == "/stream") verdict.route = StudioRoute::Stream;
    else if (path.compare(0, sizeof(SESSION_PREFIX) - 1, SESSION_PREFIX) == 0 &&
             PlainFileName(path.substr(sizeof(SESSION_PREFIX) - 1))) {
        verdict.route = StudioRoute::File;
        verdict.file = path.substr(sizeof(SESSION_PREFIX) - 1);
    } else {
        verdict.route = StudioRoute::Missing;
    }
    return verdict;
}

}  // namespace panelhost
