// The studio's server: HTTP and one WebSocket a page, on 127.0.0.1 only, on
// a thread of its own (WebSocket++ over standalone Asio). It serves the page,
// the files of the session's folder and the stream (the render as binary
// frames, the session's state as JSON text, the page's controls back), each
// request judged by the guard (studio_guard.h) and bounded in size and
// number. The session's thread hands it what to send and takes what came.
// State: the endpoint, its thread, the open streams and the messages waiting.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace panelhost {

enum {
    STUDIO_MAX_STREAMS = 4,             // pages open at once
    STUDIO_MAX_MESSAGE_BYTES = 65536,   // a control from a page
    STUDIO_MAX_BODY_BYTES = 4096,       // an HTTP request's body (the studio takes none)
    STUDIO_REQUESTS_PER_SECOND = 100,   // HTTP requests answered a second; more are answered 503
    STUDIO_MAX_QUEUED_BYTES = 1 << 20,  // a page that reads slower than this far behind misses sound
    STUDIO_REQUEST_TIMEOUT_MS = 5000,   // for a connection's whole request
};

struct StudioServerImpl;

class StudioServer {
public:
    StudioServer();
    ~StudioServer();
    // Listens on 127.0.0.1:port (0: a free port the system picks) and
    // serves `page` at "/" and the files of `folder` under "/session/".
    // False, and why in `error`, when it cannot listen.
    bool Start(int port, const std::string& token, const std::string& folder, const std::string& page,
               std::string* error);
    int Port() const;
    // Every stream closed, the thread ended; safe to call twice.
    void Stop();

    // To every open stream: sound as a binary frame, the state as text.
    void SendBinary(const std::string& bytes);
    void SendText(const std::string& text);
    // What a page is sent first when it opens a stream (the session's whole
    // state); kept for later pages.
    void SetGreeting(const std::string& text);
    // The next control a page sent, oldest first; false when none waits.
    bool NextMessage(std::string* text);
    // Signalled when a message comes: the session's waits end early on it.
    HANDLE MessageEvent() const;
    int OpenStreams() const;

private:
    std::unique_ptr<StudioServerImpl> impl_;
};

}  // namespace panelhost
