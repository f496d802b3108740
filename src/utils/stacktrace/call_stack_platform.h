// What each platform's call_stack_<platform>.cpp supplies to call_stack.cpp.
#pragma once

#include "utils/stacktrace/call_stack.h"

#include <cstddef>
#include <string>
#include <vector>

namespace callstack_platform {

// Up to `limit` frames of the calling thread, innermost first, resolved as far as the platform
// can, with function names simplified (CallStack::simplifyFunctionName) and files relative to
// the source tree; a frame without a source file names its module as the file. The frames of
// this function and of CallStack::capture come first: never inline it into its caller.
std::vector<CallStack::Frame> capture(size_t limit);

// A compiler's symbol or type name made readable; returned unchanged when it is not mangled.
std::string demangle(const char *name);

} // namespace callstack_platform
