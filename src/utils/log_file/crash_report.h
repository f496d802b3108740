#pragma once

// The program's last words: on a fault that ends it (an invalid memory access, an abort, an exception nothing
// caught), `writer` is called once on the thread that crashed, and the program then ends as it would have. The
// platform's part is crash_report_<platform>.cpp; it needs neither Qt nor the log.
namespace CrashReport {

// `what` names the fault in a few words ("SIGSEGV", "exception 0xC0000005").
using Writer = void (*)(const char *what);

void install(Writer writer);

} // namespace CrashReport
