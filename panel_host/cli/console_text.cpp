// The relay from the C runtime's standard streams to the console: a pipe in
// their place, read by a thread that writes whole characters with
// WriteConsoleW. The process's standard handles stay the console's, so that
// a child run shares the console as before. Holds the pipe's reading end,
// the console and the thread while the program lives.
#include "console_text.h"

#include <windows.h>

#include <fcntl.h>   // _O_TEXT
#include <io.h>      // _open_osfhandle, _dup2
#include <stdio.h>   // fflush
#include <stdlib.h>  // atexit

#include <string>

#include "text_encoding.h"  // Widen

namespace panelhost {

namespace {

const DWORD PIPE_BYTES = 65536;        // what the pipe holds: a burst of lines goes on without waiting for the console
const DWORD READ_BYTES = 4096;
const size_t WRITE_CHARACTERS = 8192;  // the most one WriteConsoleW is given
const DWORD DRAIN_MS = 2000;           // the longest the exit waits for the last text to reach the console

struct Relay {
    HANDLE console = nullptr;  // where the text goes
    HANDLE reading = nullptr;  // the pipe's end the thread reads
    HANDLE thread = nullptr;
    int fds[2] = {-1, -1};     // the C runtime's streams that write into the pipe
    volatile LONG waiting = 0; // 1: the thread has shown all it read and waits for more
    volatile LONG reads = 0;   // the reads it has made: a change says it took more
};

Relay relay;

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The length of `bytes` up to its last whole UTF-8 character: a character
// split between two writes waits for its rest.
size_t WholeLength(const std::string& bytes) {
    size_t size = bytes.size();
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
        unsigned char c = static_cast<unsigned char>(bytes[size - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: its lead is further back
        size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

void Show(const std::string& text) {
    std::wstring wide = Widen(text);
    for (size_t from = 0; from < wide.size();) {
        DWORD count = static_cast<DWORD>(wide.size() - from < WRITE_CHARACTERS ? wide.size() - from : WRITE_CHARACTERS);
        DWORD written = 0;
        if (!WriteConsoleW(relay.console, wide.data() + from, count, &written, nullptr) || written == 0) return;
        from += written;
    }
}

DWORD WINAPI Forward(void*) {
    std::string pending;
    char chunk[READ_BYTES];
    DWORD read = 0;
    for (;;) {
        InterlockedExchange(&relay.waiting, 1);
        bool more = ReadFile(relay.reading, chunk, sizeof(chunk), &read, nullptr) && read > 0;
        InterlockedExchange(&relay.waiting, 0);
        InterlockedIncrement(&relay.reads);
        if (!more) break;
        pending.append(chunk, read);
        size_t whole = WholeLength(pending);
        Show(pending.substr(0, whole));
        pending.erase(0, whole);
    }
    Show(pending);  // a character the program left unfinished, as it is
    return 0;
}

// A handle of this process's own, inherited by its children as the one it copies.
HANDLE Duplicate(HANDLE handle) {
    HANDLE copy = nullptr;
    HANDLE self = GetCurrentProcess();
    return DuplicateHandle(self, handle, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS) ? copy : nullptr;
}

// At the program's end: the streams closed, so that the thread reads the
// pipe's end and shows what was still in it.
void Drain() {
    fflush(stdout);
    fflush(stderr);
    for (int fd : relay.fds) {
        if (fd >= 0) _close(fd);
    }
    WaitForSingleObject(relay.thread, DRAIN_MS);
}

}  // namespace

// The pipe empty and the thread waiting on it, seen twice a millisecond
// apart with no read between: a read that has just taken the last bytes is
// counted before it is shown.
void ShowPrintedNow() {
    if (relay.thread == nullptr) return;
    LONG before = -1;
    for (DWORD waited = 0; waited < DRAIN_MS; ++waited) {
        DWORD unread = 0;
        bool empty = PeekNamedPipe(relay.reading, nullptr, 0, nullptr, &unread, nullptr) && unread == 0;
        LONG reads = InterlockedCompareExchange(&relay.reads, 0, 0);
        bool idle = empty && InterlockedCompareExchange(&relay.waiting, 1, 1) == 1;
        if (idle && reads == before) return;
        before = idle ? reads : -1;
        Sleep(1);
    }
}

void ShowTextOnConsole() {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE), errors = GetStdHandle(STD_ERROR_HANDLE);
    bool outputShown = IsConsole(output), errorsShown = IsConsole(errors);
    // Moving the runtime's stream closes its handle: two streams on one
    // handle would lose the other's. Such a console is left as it is.
    if ((!outputShown && !errorsShown) || output == errors) return;
    // The console's handles, kept: the runtime closes its own as the pipe takes their place.
    HANDLE keptOutput = outputShown ? Duplicate(output) : output;
    HANDLE keptErrors = errorsShown ? Duplicate(errors) : errors;
    HANDLE writing = nullptr;
    if (keptOutput == nullptr || keptErrors == nullptr || !CreatePipe(&relay.reading, &writing, nullptr, PIPE_BYTES)) return;
    relay.console = outputShown ? keptOutput : keptErrors;
    // The thread first: a pipe nobody reads would stop the program at its first lines.
    relay.thread = CreateThread(nullptr, 0, Forward, nullptr, 0, nullptr);
    int fd = relay.thread != nullptr ? _open_osfhandle(reinterpret_cast<intptr_t>(writing), _O_TEXT) : -1;
    if (fd < 0) {
        CloseHandle(writing);  // the thread, if any, reads the end of the pipe and ends
        return;
    }
    fflush(stdout);
    fflush(stderr);
    if (outputShown && _dup2(fd, _fileno(stdout)) == 0) relay.fds[0] = _fileno(stdout);
    if (errorsShown && _dup2(fd, _fileno(stderr)) == 0) relay.fds[1] = _fileno(stderr);
    _close(fd);
    // The console stays the process's standard handles, for the children
    // that share it and for the checks of whether the output is a console;
    // the pipe is no child's.
    SetStdHandle(STD_OUTPUT_HANDLE, keptOutput);
    SetStdHandle(STD_ERROR_HANDLE, keptErrors);
    for (int stream : relay.fds) {
        if (stream >= 0) SetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(stream)), HANDLE_FLAG_INHERIT, 0);
    }
    atexit(Drain);
}

}  // namespace panelhost
