// The studio's server over WebSocket++ and standalone Asio: the endpoint's
// handlers judge each request with the guard and answer it, or refuse it
// with 403 (404 for a name not served, 503 past the bounds); sends from the
// session's thread are posted to the endpoint's own. State: in
// StudioServerImpl, one a server.
// Asio's sockets need winsock2.h before the windows.h the header brings.
#include <winsock2.h>

#include "studio_server.h"

// WebSocket++ on standalone Asio (no Boost) with the standard library's
// threads, which the -posix mingw-w64 compilers have.
#define ASIO_STANDALONE
#define _WEBSOCKETPP_CPP11_STL_
#define _WEBSOCKETPP_CPP11_THREAD_
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "../text_encoding.h"  // Widen: the session's folder is a UTF-8 path
#include "../whole_files.h"    // ReadWholeFile
#include "studio_guard.h"

namespace panelhost {

namespace {

typedef websocketpp::server<websocketpp::config::asio> Endpoint;
typedef websocketpp::connection_hdl Handle;

enum {
    MAX_SERVED_FILE_BYTES = 1 << 30,  // a session's WAV file of an hour and more
    MAX_WAITING_MESSAGES = 4096,      // controls not yet taken by the session; more are dropped
    CLOSE_WAIT_MS = 2000,             // for the pages' closing handshakes at the end
    CLOSE_POLL_MS = 10,
};

const char* ContentType(const std::string& file) {
    size_t dot = file.rfind('.');
    std::string extension = dot == std::string::npos ? "" : file.substr(dot);
    if (extension == ".wav") return "audio/wav";
    if (extension == ".png") return "image/png";
    if (extension == ".json") return "application/json";
    return "text/plain; charset=utf-8";  // a scenario, a baseline; an HTML file too: it is not the studio's page
}

}  // namespace

struct StudioServerImpl {
    Endpoint endpoint;
    std::thread thread;
    std::string token;
    std::string folder;
    std::string page;
    int port = 0;
    bool running = false;

    mutable std::mutex lock;  // what both threads touch below
    std::set<Handle, std::owner_less<Handle>> streams;
    std::deque<std::string> messages;
    std::string greeting;
    HANDLE messageEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The HTTP requests of the current second, for the bound on their number.
    ULONGLONG secondStartMs = 0;
    int requestsThisSecond = 0;

    ~StudioServerImpl() { CloseHandle(messageEvent); }

    StudioVerdict Judge(Endpoint::connection_ptr connection) {
        StudioRequest request;
        request.target = connection->get_resource();
        request.host = connection->get_request_header("Host");
        request.origin = connection->get_request_header("Origin");
        return JudgeStudioRequest(request, port, token);
    }

    bool WithinRate() {
        std::lock_guard<std::mutex> held(lock);
        ULONGLONG now = GetTickCount64();
        if (now - secondStartMs >= 1000) secondStartMs = now, requestsThisSecond = 0;
        return ++requestsThisSecond <= STUDIO_REQUESTS_PER_SECOND;
    }

    static void Answer(Endpoint::connection_ptr c, websocketpp::http::status_code::value status,
                       const std::string& body, const char* type) {
        c->set_status(status);
        c->set_body(body);
        c->replace_header("Content-Type", type);
        c->replace_header("Cache-Control", "no-store");
        c->replace_header("X-Content-Type-Options", "nosniff");
        c->replace_header("Referrer-Policy", "no-referrer");
        c->replace_header("X-Frame-Options", "DENY");
    }

    std::string PagePolicy() const {
        std::string at = std::to_string(port);
        // Its own inline code and the stream at its own address; nothing from elsewhere.
        return "default-src 'none'; script-src 'unsafe-inline' blob:; style-src 'unsafe-inline'; img-src 'self' data: "
               "blob:; media-src 'self' blob:; connect-src 'self' ws://127.0.0.1:" + at + " ws://localhost:" + at +
               "; worker-src blob:; frame-ancestors 'none'";
    }

    void ServeFile(Endpoint::connection_ptr c, const std::string& name) {
        namespace status = websocketpp::http::status_code;
        std::string body;
        std::string path = folder + name;
        WIN32_FILE_ATTRIBUTE_DATA data;
        bool plain = GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data) &&
                     !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && data.nFileSizeHigh == 0 &&
                     data.nFileSizeLow <= MAX_SERVED_FILE_BYTES;
        if (!plain || !ReadWholeFile(path, &body)) return Answer(c, status::not_found, "no such file\n", "text/plain");
        Answer(c, status::ok, body, ContentType(name));
    }

    void OnHttp(Handle handle) {
        Endpoint::connection_ptr c = endpoint.get_con_from_hdl(handle);
        namespace status = websocketpp::http::status_code;
        if (!WithinRate()) return Answer(c, status::service_unavailable, "too many requests\n", "text/plain");
        StudioVerdict verdict = Judge(c);
        if (verdict.route == StudioRoute::Refused) return Answer(c, status::forbidden, verdict.reason + "\n", "text/plain");
        if (c->get_request().get_method() != "GET") {
            return Answer(c, status::method_not_allowed, "the studio answers GET only\n", "text/plain");
        }
        if (verdict.route == StudioRoute::Page) {
            Answer(c, status::ok, page, "text/html; charset=utf-8");
            c->replace_header("Content-Security-Policy", PagePolicy());
            return;
        }
        if (verdict.route == StudioRoute::File) return ServeFile(c, verdict.file);
        Answer(c, status::not_found, "not served\n", "text/plain");
    }

    bool OnValidate(Handle handle) {
        Endpoint::connection_ptr c = endpoint.get_con_from_hdl(handle);
        StudioVerdict verdict = Judge(c);
        if (verdict.route != StudioRoute::Stream) {
            bool refused = verdict.route == StudioRoute::Refused;
            c->set_status(refused ? websocketpp::http::status_code::forbidden : websocketpp::http::status_code::not_found);
            c->set_body(refused ? verdict.reason + "\n" : "not served\n");
            return false;
        }
        std::lock_guard<std::mutex> held(lock);
        if (static_cast<int>(streams.size()) >= STUDIO_MAX_STREAMS) {
            c->set_status(websocketpp::http::status_code::service_unavailable);
            c->set_body("the studio has as many pages open as it serves\n");
            return false;
        }
        return true;
    }

    void OnOpen(Handle handle) {
        std::string hello;
        {
            std::lock_guard<std::mutex> held(lock);
            streams.insert(handle);
            hello = greeting;
        }
        websocketpp::lib::error_code ignored;
        if (!hello.empty()) endpoint.send(handle, hello, websocketpp::frame::opcode::text, ignored);
    }

    void OnClose(Handle handle) {
        std::lock_guard<std::mutex> held(lock);
        streams.erase(handle);
    }

    void OnMessage(Handle, Endpoint::message_ptr message) {
        if (message->get_opcode() != websocketpp::frame::opcode::text) return;
        std::lock_guard<std::mutex> held(lock);
        if (messages.size() >= MAX_WAITING_MESSAGES) return;
        messages.push_back(message->get_payload());
        SetEvent(messageEvent);
    }

    // On the endpoint's thread: to every stream that is not too far behind (sound), or to all (state).
    void SendAll(const std::string& bytes, websocketpp::frame::opcode::value opcode) {
        std::vector<Handle> open;
        {
            std::lock_guard<std::mutex> held(lock);
            open.assign(streams.begin(), streams.end());
        }
        for (const Handle& handle : open) {
            websocketpp::lib::error_code code;
            Endpoint::connection_ptr c = endpoint.get_con_from_hdl(handle, code);
            if (code || c->get_state() != websocketpp::session::state::open) continue;
            if (opcode == websocketpp::frame::opcode::binary && c->get_buffered_amount() > STUDIO_MAX_QUEUED_BYTES) continue;
            c->send(bytes, opcode);
        }
    }

    void CloseAll() {
        websocketpp::lib::error_code ignored;
        endpoint.stop_listening(ignored);
        std::vector<Handle> open;
        {
            std::lock_guard<std::mutex> held(lock);
            open.assign(streams.begin(), streams.end());
        }
        for (const Handle& handle : open) endpoint.close(handle, websocketpp::close::status::going_away, "the studio ends", ignored);
    }
};

StudioServer::StudioServer() : impl_(new StudioServerImpl) {}

StudioServer::~StudioServer() { Stop(); }

bool StudioServer::Start(int port, const std::string& token, const std::string& folder, const std::string& page,
                         std::string* error) {
    StudioServerImpl& s = *impl_;
    s.token = token;
    s.folder = folder;
    s.page = page;
    Endpoint& e = s.endpoint;
    e.clear_access_channels(websocketpp::log::alevel::all);
    e.clear_error_channels(websocketpp::log::elevel::all);
    websocketpp::lib::error_code code;
    e.init_asio(code);
    if (code) return *error = "cannot start the server: " + code.message(), false;
    e.set_user_agent("panelhost studio");
    e.set_max_message_size(STUDIO_MAX_MESSAGE_BYTES);
    e.set_max_http_body_size(STUDIO_MAX_BODY_BYTES);
    // A connection that has not sent its whole request (its headers at most WebSocket++'s 16000 bytes) by then is closed.
    e.set_open_handshake_timeout(STUDIO_REQUEST_TIMEOUT_MS);
    using websocketpp::lib::placeholders::_1;
    using websocketpp::lib::placeholders::_2;
    e.set_http_handler(websocketpp::lib::bind(&StudioServerImpl::OnHttp, &s, _1));
    e.set_validate_handler(websocketpp::lib::bind(&StudioServerImpl::OnValidate, &s, _1));
    e.set_open_handler(websocketpp::lib::bind(&StudioServerImpl::OnOpen, &s, _1));
    e.set_close_handler(websocketpp::lib::bind(&StudioServerImpl::OnClose, &s, _1));
    e.set_fail_handler(websocketpp::lib::bind(&StudioServerImpl::OnClose, &s, _1));
    e.set_message_handler(websocketpp::lib::bind(&StudioServerImpl::OnMessage, &s, _1, _2));
    // The loopback address only: nothing on the machine's network reaches it.
    asio::ip::tcp::endpoint local(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
    e.listen(local, code);
    if (code) return *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + code.message(), false;
    asio::ip::tcp::endpoint bound = e.get_local_endpoint(code);
    if (code) return *error = "cannot listen: " + code.message(), false;
    s.port = bound.port();
    e.start_accept(code);
    if (code) return *error = "cannot accept: " + code.message(), false;
    s.running = true;
    s.thread = std::thread([&e] { e.run(); });
    return true;
}

int StudioServer::Port() const { return impl_->port; }

void StudioServer::Stop() {
    StudioServerImpl& s = *impl_;
    if (!s.running) return;
    s.running = false;
    asio::post(s.endpoint.get_io_service(), [&s] { s.CloseAll(); });
    // The pages' closing handshakes, then the endpoint's thread ends; a page that does not answer is not waited for.
    ULONGLONG deadlineMs = GetTickCount64() + CLOSE_WAIT_MS;
    while (OpenStreams() > 0 && GetTickCount64() < deadlineMs) Sleep(CLOSE_POLL_MS);
    asio::post(s.endpoint.get_io_service(), [&s] { s.endpoint.stop(); });
    if (s.thread.joinable()) s.thread.join();
}

void StudioServer::SendBinary(const std::string& bytes) {
    StudioServerImpl* s = impl_.get();
    if (!s->running) return;
    asio::post(s->endpoint.get_io_service(), [s, bytes] { s->SendAll(bytes, websocketpp::frame::opcode::binary); });
}

void StudioServer::SendText(const std::string& text) {
    StudioServerImpl* s = impl_.get();
    if (!s->running) return;
    asio::post(s->endpoint.get_io_service(), [s, text] { s->SendAll(text, websocketpp::frame::opcode::text); });
}

void StudioServer::SetGreeting(const std::string& text) {
    std::lock_guard<std::mutex> held(impl_->lock);
    impl_->greeting = text;
}

bool StudioServer::NextMessage(std::string* text) {
    std::lock_guard<std::mutex> held(impl_->lock);
    if (impl_->messages.empty()) return false;
    *text = impl_->messages.front();
    impl_->messages.pop_front();
    return true;
}

HANDLE StudioServer::MessageEvent() const { return impl_->messageEvent; }

int StudioServer::OpenStreams() const {
    std::lock_guard<std::mutex> held(impl_->lock);
    return static_cast<int>(impl_->streams.size());
}

}  // namespace panelhost
