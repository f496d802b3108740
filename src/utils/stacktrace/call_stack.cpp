#include "utils/stacktrace/call_stack.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#if defined(QUORIN_HAVE_LIBBACKTRACE)
#include <backtrace.h>
#elif __has_include(<execinfo.h>)
#include <execinfo.h>
#define QUORIN_HAVE_EXECINFO 1
#endif

namespace {

// Frames above the symboliser's own frames are its internals; a few are enough to cover them.
constexpr int kInternalFrames = 16;

std::string demangle(const char* name)
{
    if (!name)
        return {};
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

std::string moduleOf(uintptr_t pc, std::string* symbol)
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(pc), &info))
        return "<unknown>";
    if (symbol && symbol->empty() && info.dli_sname)
        *symbol = demangle(info.dli_sname);
    if (!info.dli_fname || !*info.dli_fname)
        return "<unknown>";
    std::string_view path(info.dli_fname);
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool isOwnFile(const std::string& file)
{
    static const std::string source = CallStack::sourceRelative(__FILE__);
    static const std::string header = source.substr(0, source.size() - 4) + ".h";
    return file == source || file == header;
}

struct RawFrame
{
    CallStack::Frame frame;
    bool own = false;
};

struct Collector
{
    std::vector<RawFrame> frames;
    size_t limit = 0;
};

RawFrame makeFrame(uintptr_t pc, const char* file, int line, std::string function)
{
    RawFrame raw;
    if (file && *file) {
        raw.frame.file = CallStack::sourceRelative(file);
        raw.frame.line = line;
        if (function.empty())
            moduleOf(pc, &function);
    } else {
        raw.frame.file = moduleOf(pc, &function);
    }
    raw.frame.function = function.empty() ? "<unknown>" : CallStack::simplifyFunctionName(function);
    raw.own = isOwnFile(raw.frame.file);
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
        *static_cast<std::string*>(data) = demangle(name);
}

// Resolving an address through the debug information is by far the dearest step of a log
// entry, and programs log from the same few places again and again: keep what was found.
struct PcCollector
{
    uintptr_t pc = 0;
    std::vector<RawFrame> frames;
};

int pcInfoCallback(void* data, uintptr_t, const char* file, int line, const char* function)
{
    auto* collector = static_cast<PcCollector*>(data);
    std::string name = demangle(function);
    if (name.empty())
        backtrace_syminfo(state(), collector->pc, symbolCallback, ignoreError, &name);
    collector->frames.push_back(makeFrame(collector->pc, file, line, std::move(name)));
    return 0;
}

const std::vector<RawFrame>& resolve(uintptr_t pc)
{
    static std::mutex mutex;
    static std::unordered_map<uintptr_t, std::vector<RawFrame>> cache;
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

std::vector<CallStack::Frame> CallStack::capture(int maxFrames)
{
    std::vector<Frame> result;
    if (maxFrames <= 0)
        return result;
    Collector collector;
    collector.limit = static_cast<size_t>(maxFrames) + kInternalFrames;
#if defined(QUORIN_HAVE_LIBBACKTRACE)
    if (backtrace_state* s = state()) {
        std::vector<uintptr_t> pcs;
        pcs.reserve(collector.limit);
        backtrace_simple(s, 0, simpleCallback, ignoreError, &pcs);
        for (uintptr_t pc : pcs) {
            // backtrace_simple has already moved return addresses back into the call.
            for (const RawFrame& frame : resolve(pc)) {
                collector.frames.push_back(frame);
                if (collector.frames.size() >= collector.limit)
                    break;
            }
            if (collector.frames.size() >= collector.limit)
                break;
        }
    }
#elif defined(QUORIN_HAVE_EXECINFO)
    std::vector<void*> addresses(collector.limit);
    int count = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
    for (int i = 0; i < count; ++i) {
        auto pc = reinterpret_cast<uintptr_t>(addresses[i]);
        collector.frames.push_back(makeFrame(pc, nullptr, 0, {}));
    }
    // Without line tables the first frame is this function; it cannot be recognised by its file.
    if (!collector.frames.empty())
        collector.frames.front().own = true;
#endif
    size_t first = 0;
    for (size_t i = 0; i < collector.frames.size() && i < kInternalFrames; ++i) {
        if (collector.frames[i].own)
            first = i + 1;
    }
    for (size_t i = first; i < collector.frames.size() && result.size() < static_cast<size_t>(maxFrames); ++i) {
        if (!collector.frames[i].own)
            result.push_back(std::move(collector.frames[i].frame));
    }
    return result;
}

void CallStack::warmUpInBackground()
{
    std::thread([] { (void)capture(1); }).detach();
}

std::string CallStack::toText(const std::vector<Frame>& frames)
{
    std::string text;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        std::string number = "#" + std::to_string(i);
        text += number;
        text.append(number.size() < 8 ? 8 - number.size() : 1, ' ');
        text += f.function + " (" + f.file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ")\n";
    }
    return text;
}

namespace {

size_t matchingClose(std::string_view s, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        char c = s[i];
        if (c == '(' || c == '<' || c == '{' || c == '[')
            ++depth;
        else if ((c == ')' || c == '>' || c == '}' || c == ']') && --depth == 0)
            return i;
    }
    return s.size() - 1;
}

bool wordAt(std::string_view s, size_t i, std::string_view word)
{
    if (s.substr(i, word.size()) != word)
        return false;
    bool startOk = i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_');
    size_t end = i + word.size();
    bool endOk = end >= s.size() || !(std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_');
    return startOk && endOk;
}

std::string trimmed(std::string s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

} // namespace

std::string CallStack::simplifyFunctionName(std::string_view demangled)
{
    std::string name(demangled);
    if (auto clone = name.find(" [clone"); clone != std::string::npos)
        name.resize(clone);
    for (size_t at; (at = name.find("(anonymous namespace)")) != std::string::npos;)
        name.replace(at, 21, "{anon}");

    struct Part
    {
        std::string text;
        bool lambda = false;
    };
    std::vector<Part> parts;
    Part current;
    bool paramsDone = false;

    auto finish = [&] {
        std::string text = trimmed(current.text);
        size_t op = text.find("operator");
        size_t cut = op != std::string::npos ? op : text.rfind(' ');
        if (cut != std::string::npos && cut > 0) {
            // Text before the name is a return type, and every scope so far belonged to it.
            text = trimmed(text.substr(op != std::string::npos ? op : cut + 1));
            parts.clear();
        }
        if (!text.empty() || current.lambda) {
            for (char& c : text) {
                if (c == '.')
                    c = '_'; // a dot separates class and function in the frame text
            }
            parts.push_back({text, current.lambda});
        }
        current = {};
        paramsDone = false;
    };

    std::string_view s(name);
    for (size_t i = 0; i < s.size();) {
        if (s.substr(i, 2) == "::") {
            finish();
            i += 2;
            continue;
        }
        if (paramsDone) { // qualifiers after a parameter list: const, &, noexcept
            ++i;
            continue;
        }
        if (wordAt(s, i, "operator")) {
            size_t j = i + 8;
            if (s.substr(j, 2) == "()")
                j += 2;
            while (j < s.size() && s[j] != '(')
                ++j;
            current.text += s.substr(i, j - i);
            i = j;
            continue;
        }
        char c = s[i];
        if (c == '(' || c == '<' || c == '{' || c == '[') {
            size_t close = matchingClose(s, i);
            std::string_view inner = s.substr(i + 1, close > i ? close - i - 1 : 0);
            if (c == '{' && inner == "anon")
                current.text += "{anon}";
            else if ((c == '{' || c == '<') && inner.substr(0, 6) == "lambda")
                current.lambda = true;
            else if (c == '(' && !trimmed(current.text).empty())
                paramsDone = true;
            i = close + 1;
            continue;
        }
        current.text += c;
        ++i;
    }
    finish();

    // A lambda reports the function that defines it.
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].lambda) {
            parts.resize(i);
            break;
        }
    }
    if (parts.empty())
        return "<lambda>";
    if (parts.size() == 1)
        return parts.back().text;
    return parts[parts.size() - 2].text + "." + parts.back().text;
}

std::string CallStack::sourceRelative(std::string_view path)
{
    std::string_view root = QUORIN_STACK_SOURCE_DIR;
    if (path.size() > root.size() + 1 && path.substr(0, root.size()) == root && path[root.size()] == '/')
        return std::string(path.substr(root.size() + 1));
    return std::string(path);
}
