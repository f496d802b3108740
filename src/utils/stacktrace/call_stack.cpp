#include "utils/stacktrace/call_stack.h"

#include "utils/stacktrace/call_stack_platform.h"

#include <algorithm>
#include <cctype>
#include <thread>

// The platform's part (capturing and symbolising) lives in call_stack_<platform>.cpp; what is
// here is the same everywhere.

namespace {

// Frames above the symboliser's own frames are its internals; a few are enough to cover them.
constexpr int kInternalFrames = 16;
// Without names, the capture machinery is the two innermost frames: the platform's capture and
// CallStack::capture.
constexpr size_t kMachineryFrames = 2;

bool isOwnFrame(const CallStack::Frame& frame)
{
    static const std::string self = CallStack::sourceRelative(__FILE__);
    static const std::string prefix = self.substr(0, self.size() - 4); // .../call_stack
    const std::string_view function(frame.function);
    return frame.file.compare(0, prefix.size(), prefix) == 0 || function.substr(0, 10) == "CallStack."
        || function.substr(0, 19) == "callstack_platform.";
}

} // namespace

std::vector<CallStack::Frame> CallStack::capture(int maxFrames)
{
    std::vector<Frame> result;
    if (maxFrames <= 0)
        return result;
    std::vector<Frame> frames = callstack_platform::capture(static_cast<size_t>(maxFrames) + kInternalFrames);
    std::vector<bool> own(frames.size());
    bool recognised = false;
    for (size_t i = 0; i < frames.size(); ++i) {
        own[i] = isOwnFrame(frames[i]);
        recognised = recognised || (own[i] && i < kInternalFrames);
    }
    if (!recognised) {
        for (size_t i = 0; i < frames.size() && i < kMachineryFrames; ++i)
            own[i] = true;
    }
    size_t first = 0;
    for (size_t i = 0; i < frames.size() && i < kInternalFrames; ++i) {
        if (own[i])
            first = i + 1;
    }
    for (size_t i = first; i < frames.size() && result.size() < static_cast<size_t>(maxFrames); ++i) {
        if (!own[i])
            result.push_back(std::move(frames[i]));
    }
    return result;
}

std::string CallStack::demangle(const char* name)
{
    return callstack_platform::demangle(name);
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
#ifdef _WIN32
    // Windows compilers and debug information write backslashes and may spell the drive in
    // either case; the tree's root comes with slashes.
    std::string slashed(path);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    path = slashed;
    auto sameRoot = [&] {
        return std::equal(root.begin(), root.end(), path.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
#else
    auto sameRoot = [&] { return path.substr(0, root.size()) == root; };
#endif
    if (path.size() > root.size() + 1 && path[root.size()] == '/' && sameRoot())
        return std::string(path.substr(root.size() + 1));
    return std::string(path);
}
