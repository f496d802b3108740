// Checks the Windows call stack of the developer log: frames come innermost first without the
// capture machinery, named by function and source line where DbgHelp can read the debug
// information and by module where it cannot, and MSVC / MinGW names are made readable.
// Built and run under wine by scripts/check-windows.sh.
#include "utils/stacktrace/call_stack.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const std::string &what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

[[gnu::noinline]] std::vector<CallStack::Frame> innermost()
{
    auto frames = CallStack::capture(8);
    asm volatile(""); // keeps the call from becoming a tail call
    return frames;
}

[[gnu::noinline]] std::vector<CallStack::Frame> middle()
{
    auto frames = innermost();
    asm volatile("");
    return frames;
}

[[gnu::noinline]] std::vector<CallStack::Frame> outer()
{
    auto frames = middle();
    asm volatile("");
    return frames;
}

} // namespace

int main()
{
    const std::vector<CallStack::Frame> frames = outer();
    const std::string text = CallStack::toText(frames);
    std::printf("%s", text.c_str());
    check(!frames.empty() && frames.size() <= 8, "a stack is captured within the frame limit");
    bool machinery = false;
    for (const auto &f : frames)
        machinery = machinery || f.function.rfind("CallStack.", 0) == 0 || f.file.find("src/utils/stacktrace") != std::string::npos;
    check(!machinery, "the capture machinery is left out");
    if (!frames.empty() && frames[0].function != "<unknown>") {
        std::printf("symbols: resolved\n");
        check(frames.size() >= 3 && frames[0].function == "innermost" && frames[1].function == "middle"
                  && frames[2].function == "outer",
              "frames are named innermost first");
        check(frames[0].line > 0 && frames[0].file == "tests/windows/call_stack_check.cpp",
              "frames carry the source file relative to the tree and a line");
    } else {
        std::printf("symbols: none, frames name their module\n");
        check(!frames.empty() && frames[0].file.size() > 4 && frames[0].file.ends_with(".exe"), "an unnamed frame names its module");
    }

    struct Case
    {
        const char *raw, *readable;
    };
    const Case names[] = {
        {"_ZN3Foo3barEv", "Foo::bar()"},
        {"class std::vector<struct Foo,class std::allocator<struct Foo> >", "std::vector<Foo,std::allocator<Foo> >"},
        {"enum Color", "Color"},
        {"class superclass_holder", "superclass_holder"},
        {"Foo::bar", "Foo::bar"},
    };
    for (const Case &c : names)
        check(CallStack::demangle(c.raw) == c.readable, std::string("demangle: ") + c.raw);
    check(CallStack::sourceRelative(QUORIN_CHECK_SOURCE_DIR_BACKSLASHED "\\src\\main.cpp") == "src/main.cpp",
          "a path with backslashes is shown relative to the tree");

    std::printf("call stack: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
