// Call stacks on Linux: libbacktrace reads the DWARF line tables of the running program; where
// it is missing, execinfo gives the addresses and dladdr the module and exported symbol.
#include "utils/stacktrace/call_stack_platform.h"

#ifndef _WIN32

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#if defined(QUORIN_HAVE_LIBBACKTRACE)
#include <backtrace.h>
#include <link.h>
#elif __has_include(<execinfo.h>)
#include <execinfo.h>
#define QUORIN_HAVE_EXECINFO 1
#endif

#if defined(QUORIN_HAVE_LIBBACKTRACE)
// When libbacktrace starts it walks every loaded library and reads and sorts its symbol table
// (libLLVM's alone has tens of thousands of names): over 20 MB, held for the life of the
// process, for the names of library frames, which dladdr gives as well. The link sends the
// program's own calls of dl_iterate_phdr (libbacktrace's is the only one) here, and only the
// program itself is reported; libraries and their own calls are left as they are.
namespace {
struct ProgramOnly
{
    int (*callback)(dl_phdr_info*, size_t, void*);
    void* data;
};

int reportProgramOnly(dl_phdr_info* info, size_t size, void* data)
{
    const auto* filter = static_cast<const ProgramOnly*>(data);
    // The program is the entry without a name.
    if (info->dlpi_name && info->dlpi_name[0])
        return 0;
    return filter->callback(info, size, filter->data);
}
} // namespace

extern "C" int __real_dl_iterate_phdr(int (*callback)(dl_phdr_info*, size_t, void*), void* data);

extern "C" int __wrap_dl_iterate_phdr(int (*callback)(dl_phdr_info*, size_t, void*), void* data)
{
    ProgramOnly filter{callback, data};
    return __real_dl_iterate_phdr(reportProgramOnly, &filter);
}
#endif

namespace callstack_platform {

std::string demangle(const char* name)
{
    if (!name)
        return {};
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

} // namespace callstack_platform

namespace {

using Frame = CallStack::Frame;

std::string moduleOf(uintptr_t pc, std::string* symbol)
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(pc), &info))
        return "<unknown>";
    if (symbol && symbol->empty() && info.dli_sname)
        *symbol = callstack_platform::demangle(info.dli_sname);
    if (!info.dli_fname || !*info.dli_fname)
        return "<unknown>";
    std::string_view path(info.dli_fname);
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

Frame makeFrame(uintptr_t pc, const char* file, int line, std::string function)
{
    Frame raw;
    if (file && *file) {
        raw.file = CallStack::sourceRelative(file);
        raw.line = line;
        if (function.empty())
            moduleOf(pc, &function);
    } else {
        raw.file = moduleOf(pc, &function);
    }
    raw.function = function.empty() ? "<unknown>" : CallStack::simplifyFunctionName(function);
    return raw;
}

#if defined(QUORIN_HAVE_LIBBACKTRACE)

void ignoreError(void*, const char*, int) {}

backtrace_state* state()
{
    // Created once; libbacktrace keeps it for the life of the process and is thread-safe with threaded = 1.
    static backtrace_state* s = backtrace_create_state(nullptr, 1, ignoreError, nullptr);
    return s;
}

void symbolCallback(void* data, uintptr_t, const char* name, uintptr_t, uintptr_t)
{
    if (name)
        *static_cast<std::string*>(data) = callstack_platform::demangle(name);
}

// Resolving an address through the debug information is by far the dearest step of a log
// entry, and programs log from the same few places again and again: keep what was found.
struct PcCollector
{
    uintptr_t pc = 0;
    std::vector<Frame> frames;
};

int pcInfoCallback(void* data, uintptr_t, const char* file, int line, const char* function)
{
    auto* collector = static_cast<PcCollector*>(data);
    std::string name = callstack_platform::demangle(function);
    if (name.empty())
        backtrace_syminfo(state(), collector->pc, symbolCallback, ignoreError, &name);
    collector->frames.push_back(makeFrame(collector->pc, file, line, std::move(name)));
    return 0;
}

const std::vector<Frame>& resolve(uintptr_t pc)
{
    static std::mutex mutex;
    static std::unordered_map<uintptr_t, std::vector<Frame>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(pc);
    if (it != cache.end())
        return it->second;
    PcCollector collector;
    collector.pc = pc;
    // An address can stand for several frames when functions were inlined into it.
    backtrace_pcinfo(state(), pc, pcInfoCallback, ignoreError, &collector);
    if (collector.frames.empty())
        collector.frames.push_back(makeFrame(pc, nullptr, 0, {}));
    return cache.emplace(pc, std::move(collector.frames)).first->second;
}

int simpleCallback(void* data, uintptr_t pc)
{
    auto* pcs = static_cast<std::vector<uintptr_t>*>(data);
    if (pc == static_cast<uintptr_t>(-1))
        return 1;
    pcs->push_back(pc);
    return pcs->size() >= pcs->capacity() ? 1 : 0;
}

#endif

} // namespace

namespace callstack_platform {

std::vector<Frame> capture(size_t limit)
{
    std::vector<Frame> frames;
#if defined(QUORIN_HAVE_LIBBACKTRACE)
    if (backtrace_state* s = state()) {
        std::vector<uintptr_t> pcs;
        pcs.reserve(limit);
        backtrace_simple(s, 0, simpleCallback, ignoreError, &pcs);
        for (uintptr_t pc : pcs) {
            // backtrace_simple has already moved return addresses back into the call.
            for (const Frame& frame : resolve(pc)) {
                frames.push_back(frame);
                if (frames.size() >= limit)
                    break;
            }
            if (frames.size() >= limit)
                break;
        }
    }
#elif defined(QUORIN_HAVE_EXECINFO)
    std::vector<void*> addresses(limit);
    int count = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
    for (int i = 0; i < count; ++i)
        frames.push_back(makeFrame(reinterpret_cast<uintptr_t>(addresses[i]), nullptr, 0, {}));
#endif
    return frames;
}

} // namespace callstack_platform

#endif
