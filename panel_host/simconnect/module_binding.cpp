// What a loaded module's own SimConnect binding finds, set by replacing its
// imports: the stand-in as the side-by-side assembly its manifest names or as
// whatever SimConnect.dll it loads, the assembly as not installed, or no
// SimConnect at all. Owns no state.
#include <ctype.h>   // isalnum, isspace
#include <string.h>

#include <string>

#include "../gauge_host/host_internal.h"
#include "simconnect_server.h"
#include "standin/simconnect_bridge.h"

namespace panelhost {
namespace simconnect {

namespace {

enum : DWORD {
    MANIFEST_LIMIT_BYTES = 64 * 1024,  // larger is no module's manifest: not read
    MANIFEST_RESOURCE_TYPE = 24,
    DEFAULT_MANIFEST_ID = 1,  // what a description without a resource name means in a PE file
};

typedef HANDLE(WINAPI* CreateActCtxAFn)(const ACTCTXA*);
typedef HANDLE(WINAPI* CreateActCtxWFn)(const ACTCTXW*);
typedef HMODULE(WINAPI* LoadLibraryExAFn)(LPCSTR, HANDLE, DWORD);
typedef HMODULE(WINAPI* LoadLibraryExWFn)(LPCWSTR, HANDLE, DWORD);

// Windows' own calls, not this program's imports: a test program that serves
// its own imports must not reach its replacements again.
template <typename Fn>
Fn Kernel32(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

HANDLE WindowsCreateActCtxA(const ACTCTXA* description) {
    static const CreateActCtxAFn create = Kernel32<CreateActCtxAFn>("CreateActCtxA");
    return create(description);
}

HANDLE WindowsCreateActCtxW(const ACTCTXW* description) {
    static const CreateActCtxWFn create = Kernel32<CreateActCtxWFn>("CreateActCtxW");
    return create(description);
}

HMODULE WindowsLoadLibraryExA(LPCSTR path, HANDLE file, DWORD flags) {
    static const LoadLibraryExAFn load = Kernel32<LoadLibraryExAFn>("LoadLibraryExA");
    return load(path, file, flags);
}

HMODULE WindowsLoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags) {
    static const LoadLibraryExWFn load = Kernel32<LoadLibraryExWFn>("LoadLibraryExW");
    return load(path, file, flags);
}

// [SECTION] The manifest a description names

// What the module asked for, in one form for both calls.
struct Description {
    DWORD flags = 0;
    std::wstring source;
    std::wstring resourceText;
    LPCWSTR resource = nullptr;  // an integer identifier, or resourceText
    HMODULE module = nullptr;
};

std::wstring Wide(const char* text) {
    if (text == nullptr) return L"";
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 1) return L"";
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

Description FromA(const ACTCTXA* a) {
    Description d;
    d.flags = a->dwFlags;
    d.source = Wide(a->lpSource);
    d.module = a->hModule;
    if (IS_INTRESOURCE(a->lpResourceName)) {
        d.resource = reinterpret_cast<LPCWSTR>(a->lpResourceName);
    } else {
        d.resourceText = Wide(a->lpResourceName);
        d.resource = d.resourceText.c_str();
    }
    return d;
}

Description FromW(const ACTCTXW* w) {
    Description d;
    d.flags = w->dwFlags;
    d.source = w->lpSource ? w->lpSource : L"";
    d.module = w->hModule;
    if (IS_INTRESOURCE(w->lpResourceName)) {
        d.resource = w->lpResourceName;
    } else {
        d.resourceText = w->lpResourceName;
        d.resource = d.resourceText.c_str();
    }
    return d;
}

std::string ResourceText(HMODULE image, LPCWSTR name) {
    HRSRC found = FindResourceW(image, name, MAKEINTRESOURCEW(MANIFEST_RESOURCE_TYPE));
    if (found == nullptr) return "";
    DWORD sizeBytes = SizeofResource(image, found);
    HGLOBAL loaded = LoadResource(image, found);
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (bytes == nullptr || sizeBytes == 0 || sizeBytes > MANIFEST_LIMIT_BYTES) return "";
    return std::string(bytes, sizeBytes);
}

std::string FileText(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string text(MANIFEST_LIMIT_BYTES, '\0');
    DWORD read = 0;
    BOOL done = ReadFile(file, &text[0], MANIFEST_LIMIT_BYTES, &read, nullptr);
    CloseHandle(file);
    text.resize(done ? read : 0);
    return text;
}

// The manifest's text, read from where the description points: a resource
// of a module or PE file, or a manifest file. Empty when there is none.
std::string ManifestText(const Description& d) {
    bool named = (d.flags & ACTCTX_FLAG_RESOURCE_NAME_VALID) != 0;
    LPCWSTR name = named ? d.resource : MAKEINTRESOURCEW(DEFAULT_MANIFEST_ID);
    if (d.flags & ACTCTX_FLAG_HMODULE_VALID) return ResourceText(d.module, name);
    if (d.source.empty()) return "";
    HMODULE image =
        LoadLibraryExW(d.source.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) return named ? "" : FileText(d.source);
    std::string text = ResourceText(image, name);
    FreeLibrary(image);
    return text;
}

// [SECTION] Whether it depends on the SimConnect assembly

// UTF-16 text (with its byte-order mark) as the ASCII the names are made of.
std::string Narrow(const std::string& text) {
    if (text.size() < 2 || static_cast<unsigned char>(text[0]) != 0xFF || static_cast<unsigned char>(text[1]) != 0xFE) {
        return text;
    }
    std::string narrow;
    for (size_t i = 2; i + 1 < text.size(); i += 2) narrow += text[i + 1] == 0 ? text[i] : '?';
    return narrow;
}

bool NameChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':'; }

// Whether the tag name found at `at` opens an element ("<x" or "<ns:x", not "</x").
bool OpensAt(const std::string& text, size_t at) {
    size_t i = at;
    while (i > 0 && NameChar(text[i - 1])) --i;
    return i > 0 && text[i - 1] == '<';
}

// An attribute's value inside one element's text; empty when absent.
std::string Attribute(const std::string& element, const std::string& name) {
    for (size_t at = element.find(name); at != std::string::npos; at = element.find(name, at + 1)) {
        if (at == 0 || !isspace(static_cast<unsigned char>(element[at - 1]))) continue;
        size_t i = at + name.size();
        while (i < element.size() && isspace(static_cast<unsigned char>(element[i]))) ++i;
        if (i >= element.size() || element[i] != '=') continue;
        ++i;
        while (i < element.size() && isspace(static_cast<unsigned char>(element[i]))) ++i;
        if (i >= element.size() || (element[i] != '"' && element[i] != '\'')) continue;
        size_t end = element.find(element[i], i + 1);
        if (end == std::string::npos) return "";
        return element.substr(i + 1, end - i - 1);
    }
    return "";
}

bool Same(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

// The assembly 32-bit simulators install SimConnect as. Any version: each
// simulator release ships its own, and a module built against any of them
// finds the stand-in.
bool IsSimConnectIdentity(const std::string& element) {
    return Same(Attribute(element, "name"), "Microsoft.FlightSimulator.SimConnect") &&
           Same(Attribute(element, "processorArchitecture"), "x86") &&
           Same(Attribute(element, "publicKeyToken"), "67c7c14424d61b5b");
}

// True when an assemblyIdentity inside a dependentAssembly names SimConnect.
bool DependsOnSimConnect(const std::string& manifest) {
    const std::string identity = "assemblyIdentity", dependent = "dependentAssembly";
    for (size_t at = manifest.find(identity); at != std::string::npos; at = manifest.find(identity, at + 1)) {
        if (!OpensAt(manifest, at)) continue;
        size_t holder = manifest.rfind(dependent, at);
        if (holder == std::string::npos || !OpensAt(manifest, holder)) continue;
        size_t end = manifest.find('>', at);
        if (end == std::string::npos) return false;
        if (IsSimConnectIdentity(manifest.substr(at, end - at))) return true;
    }
    return false;
}

bool MeantForSimConnect(const Description& d) { return DependsOnSimConnect(Narrow(ManifestText(d))); }

// [SECTION] The stand-in's context

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = L"";
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"";
    std::wstring folder(path);
    size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"" : folder.substr(0, slash + 1);
}

// A context of the stand-in's own manifest (standin/standin.rc): it lists
// SimConnect.dll in the stand-in's folder, beside this program, and depends
// on no assembly, so nothing installed in the system is ever looked at.
HANDLE StandInContext() {
    std::wstring folder = ProgramFolder();
    std::wstring library = folder + L"SimConnect.dll";
    ACTCTXW description = {};
    description.cbSize = sizeof(description);
    description.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID;
    description.lpSource = library.c_str();
    description.lpResourceName = L"" STANDIN_MANIFEST_NAME;
    description.lpAssemblyDirectory = folder.c_str();
    HANDLE context = folder.empty() ? INVALID_HANDLE_VALUE : WindowsCreateActCtxW(&description);
    // Without the stand-in the module sees what a machine without SimConnect shows it.
    if (context == INVALID_HANDLE_VALUE) SetLastError(ERROR_SXS_CANT_GEN_ACTCTX);
    return context;
}

// Every other description goes to Windows as it is (a resource the module
// does not hold fails there with 1814, as without panelhost).
HANDLE WINAPI ServedContextA(const ACTCTXA* description) {
    if (description == nullptr || !MeantForSimConnect(FromA(description))) return WindowsCreateActCtxA(description);
    return StandInContext();
}

HANDLE WINAPI ServedContextW(const ACTCTXW* description) {
    if (description == nullptr || !MeantForSimConnect(FromW(description))) return WindowsCreateActCtxW(description);
    return StandInContext();
}

// [SECTION] Loads by the library's name

// Whether a load names SimConnect.dll: the path's last part in any letter
// case, or "SimConnect" alone, to which Windows adds the ".dll" ("SimConnect."
// with its dot names a file without an extension, and is not it).
template <typename Char>
bool NamesSimConnect(const Char* path) {
    if (path == nullptr) return false;
    const Char* file = path;
    for (const Char* c = path; *c != 0; ++c) {
        if (*c == '\\' || *c == '/') file = c + 1;
    }
    const char* name = "simconnect.dll";
    for (; *file != 0 && *name != 0; ++file, ++name) {
        Char lower = (*file >= 'A' && *file <= 'Z') ? static_cast<Char>(*file - 'A' + 'a') : *file;
        if (lower != static_cast<Char>(*name)) return false;
    }
    return *file == 0 && (*name == 0 || *name == '.');
}

// The stand-in beside this program (in a version-stamped copy, the one
// copied beside the copy), with the module's own flags: a path of the
// module's folder or a name the system's search would resolve never reaches
// another SimConnect.dll. Without the stand-in there the load fails as where
// none is installed.
HMODULE LoadStandIn(HANDLE file, DWORD flags) {
    std::wstring folder = ProgramFolder();
    if (folder.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return WindowsLoadLibraryExW((folder + L"SimConnect.dll").c_str(), file, flags);
}

HMODULE WINAPI ServedLibraryExA(LPCSTR path, HANDLE file, DWORD flags) {
    return NamesSimConnect(path) ? LoadStandIn(file, flags) : WindowsLoadLibraryExA(path, file, flags);
}

HMODULE WINAPI ServedLibraryExW(LPCWSTR path, HANDLE file, DWORD flags) {
    return NamesSimConnect(path) ? LoadStandIn(file, flags) : WindowsLoadLibraryExW(path, file, flags);
}

// LoadLibrary is LoadLibraryEx without a file or flags, in Windows too.
HMODULE WINAPI ServedLibraryA(LPCSTR path) { return ServedLibraryExA(path, nullptr, 0); }

HMODULE WINAPI ServedLibraryW(LPCWSTR path) { return ServedLibraryExW(path, nullptr, 0); }

// [SECTION] No SimConnect

HANDLE WINAPI MissingAssemblyA(const ACTCTXA*) {
    SetLastError(ERROR_SXS_CANT_GEN_ACTCTX);
    return INVALID_HANDLE_VALUE;
}

HANDLE WINAPI MissingAssemblyW(const ACTCTXW*) {
    SetLastError(ERROR_SXS_CANT_GEN_ACTCTX);
    return INVALID_HANDLE_VALUE;
}

HMODULE WINAPI LoadLibraryExWithoutSimConnectA(LPCSTR path, HANDLE file, DWORD flags) {
    if (!NamesSimConnect(path)) return WindowsLoadLibraryExA(path, file, flags);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE WINAPI LoadLibraryExWithoutSimConnectW(LPCWSTR path, HANDLE file, DWORD flags) {
    if (!NamesSimConnect(path)) return WindowsLoadLibraryExW(path, file, flags);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE WINAPI LoadLibraryWithoutSimConnectA(LPCSTR path) { return LoadLibraryExWithoutSimConnectA(path, nullptr, 0); }

HMODULE WINAPI LoadLibraryWithoutSimConnectW(LPCWSTR path) { return LoadLibraryExWithoutSimConnectW(path, nullptr, 0); }

// Every way a module loads a library by name, each with its replacement.
struct LoadReplacements {
    void* a;
    void* w;
    void* exA;
    void* exW;
};

bool ReplaceLoads(HMODULE module, const LoadReplacements& r) {
    const struct {
        const char* function;
        void* replacement;
    } loads[] = {{"LoadLibraryA", r.a}, {"LoadLibraryW", r.w}, {"LoadLibraryExA", r.exA}, {"LoadLibraryExW", r.exW}};
    bool any = false;
    for (const auto& load : loads) {
        any = PatchImport(module, "kernel32.dll", load.function, load.replacement) != nullptr || any;
    }
    return any;
}

}  // namespace

bool ServeStandInAssembly(HMODULE module) {
    bool a = PatchImport(module, "kernel32.dll", "CreateActCtxA", reinterpret_cast<void*>(ServedContextA)) != nullptr;
    bool w = PatchImport(module, "kernel32.dll", "CreateActCtxW", reinterpret_cast<void*>(ServedContextW)) != nullptr;
    return a || w;
}

bool ServeStandInLibrary(HMODULE module) {
    return ReplaceLoads(module, {reinterpret_cast<void*>(ServedLibraryA), reinterpret_cast<void*>(ServedLibraryW),
                                 reinterpret_cast<void*>(ServedLibraryExA), reinterpret_cast<void*>(ServedLibraryExW)});
}

// The 32-bit module loads SimConnect.dll only inside the context served
// above, which already resolves the bare name to the stand-in; its loads go
// to Windows unchanged, so that a run still shows what its binding does.
bool ServeStandIn(HMODULE module) {
    bool assembly = ServeStandInAssembly(module);
#ifdef _WIN64
    return ServeStandInLibrary(module) || assembly;
#else
    return assembly;
#endif
}

bool HideSimConnectAssembly(HMODULE module) {
    bool a = PatchImport(module, "kernel32.dll", "CreateActCtxA", reinterpret_cast<void*>(MissingAssemblyA)) != nullptr;
    bool w = PatchImport(module, "kernel32.dll", "CreateActCtxW", reinterpret_cast<void*>(MissingAssemblyW)) != nullptr;
    return a || w;
}

bool HideSimConnect(HMODULE module) {
    bool assembly = HideSimConnectAssembly(module);
    bool loads = ReplaceLoads(module, {reinterpret_cast<void*>(LoadLibraryWithoutSimConnectA),
                                       reinterpret_cast<void*>(LoadLibraryWithoutSimConnectW),
                                       reinterpret_cast<void*>(LoadLibraryExWithoutSimConnectA),
                                       reinterpret_cast<void*>(LoadLibraryExWithoutSimConnectW)});
    return assembly || loads;
}

}  // namespace simconnect
}  // namespace panelhost
