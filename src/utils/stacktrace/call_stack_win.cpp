// Call stacks on Windows: CaptureStackBackTrace gives the return addresses, DbgHelp the symbol
// and the source line from the program's PDB (or, for a MinGW build, from what DbgHelp can read
// of it). A frame DbgHelp knows nothing about names its module.
#include "utils/stacktrace/call_stack_platform.h"

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX // std::min / std::max, not the SDK's macros
#endif
#include <windows.h>

#include <dbghelp.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#if defined(__GNUC__)
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#endif

namespace callstack_platform {

std::string demangle(const char* name)
{
    if (!name)
        return {};
    std::string text(name);
#if defined(__GNUC__)
    // MinGW uses the Itanium ABI, as on Linux.
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    if (status == 0 && out)
        text = out.get();
#endif
    // MSVC's type names read "class Foo", "struct std::pair<int,class Foo>"; DbgHelp hands out
    // undecorated symbol names already.
    for (std::string_view keyword : {"class ", "struct ", "enum ", "union "}) {
        for (size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at)) {
            const bool wordStart = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
            if (wordStart)
                text.erase(at, keyword.size());
            else
                at += keyword.size();
        }
    }
    return text;
}

} // namespace callstack_platform

namespace {

using Frame = CallStack::Frame;

std::string utf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string moduleOf(DWORD64 pc)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(pc)), &module))
        return "<unknown>";
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0)
        return "<unknown>";
    const std::wstring_view full(path, length);
    const size_t slash = full.find_last_of(L"\\/");
    return utf8(slash == std::wstring_view::npos ? full : full.substr(slash + 1));
}

// DbgHelp is single-threaded: every call into it, and the cache, go under this lock.
std::mutex& dbgHelpLock()
{
    static std::mutex mutex;
    return mutex;
}

bool symbolsReady()
{
    static const bool ready = [] {
        SymSetOptions(SymGetOptions() | SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES);
        // The PDB is shipped beside the executable; the working directory may be anywhere.
        wchar_t exe[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring folder(exe, length < MAX_PATH ? length : 0);
        folder.resize(std::min(folder.size(), folder.find_last_of(L"\\/")));
        return SymInitializeW(GetCurrentProcess(), folder.empty() ? nullptr : folder.c_str(), TRUE) != FALSE;
    }();
    return ready;
}

// As on Linux, looking an address up is the dear part and the same places log again and again.
const Frame& resolve(DWORD64 pc)
{
    static std::unordered_map<DWORD64, Frame> cache;
    auto it = cache.find(pc);
    if (it != cache.end())
        return it->second;
    Frame frame;
    std::string function;
    if (symbolsReady()) {
        const HANDLE process = GetCurrentProcess();
        alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + MAX_SYM_NAME];
        auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
        symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
        symbol->MaxNameLen = MAX_SYM_NAME;
        DWORD64 displacement = 0;
        if (SymFromAddr(process, pc, &displacement, symbol))
            function = callstack_platform::demangle(symbol->Name);
        IMAGEHLP_LINE64 line{};
        line.SizeOfStruct = sizeof(line);
        DWORD lineDisplacement = 0;
        if (SymGetLineFromAddr64(process, pc, &lineDisplacement, &line) && line.FileName && *line.FileName) {
            frame.file = CallStack::sourceRelative(line.FileName);
            frame.line = int(line.LineNumber);
        }
    }
    if (frame.file.empty())
        frame.file = moduleOf(pc);
    frame.function = function.empty() ? "<unknown>" : CallStack::simplifyFunctionName(function);
    return cache.emplace(pc, std::move(frame)).first->second;
}

} // namespace

namespace callstack_platform {

std::vector<Frame> capture(size_t limit)
{
    std::vector<void*> addresses(std::min<size_t>(limit, 0xffff));
    const USHORT count = CaptureStackBackTrace(0, DWORD(addresses.size()), addresses.data(), nullptr);
    std::vector<Frame> frames;
    frames.reserve(count);
    std::lock_guard lock(dbgHelpLock());
    for (USHORT i = 0; i < count; ++i) {
        // Return addresses: one byte back lands inside the call, on the caller's line.
        frames.push_back(resolve(reinterpret_cast<uintptr_t>(addresses[i]) - 1));
    }
    return frames;
}

} // namespace callstack_platform

#endif
