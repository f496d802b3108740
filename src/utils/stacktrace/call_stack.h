#pragma once

#include <string>
#include <string_view>
#include <vector>

// The call stack of the running thread, symbolised to source file and line where the
// program carries debug information (DWARF through libbacktrace on Linux, PDB through DbgHelp
// on Windows; call_stack_<platform>.cpp).
class CallStack
{
public:
    struct Frame
    {
        std::string function; // "Class.function", or a plain "function" outside any class
        std::string file;     // source path relative to the source tree, else the module name
        int line = 0;         // 0 when unknown
        int column = 0;       // never known to the symboliser; always 0
    };

    // Innermost frame first; frames of this capture machinery are left out.
    static std::vector<Frame> capture(int maxFrames = 64);
    // Reads the program's debug information on a background thread, so that the first log
    // entry on the UI thread does not pay for it (a few hundred milliseconds).
    static void warmUpInBackground();

    // One line per frame: "#<n>      <function> (<file>:<line>:<column>)".
    static std::string toText(const std::vector<Frame>& frames);
    static std::string captureText(int maxFrames = 64) { return toText(capture(maxFrames)); }

    // A demangled C++ name reduced to "Class.function" (scope, parameters, templates,
    // return type and lambda wrappers dropped); a free function keeps its bare name.
    static std::string simplifyFunctionName(std::string_view demangled);

    // A compiler's symbol name, or a type name from std::type_info::name(), made readable.
    static std::string demangle(const char* name);

    // A source path shown relative to the source tree when it lies inside it.
    static std::string sourceRelative(std::string_view path);
};
