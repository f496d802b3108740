// What every fuzz target shares: one quiet application object, a log that goes nowhere, and the input as JSON.
#pragma once

#include "utils/logger.h"
#include "utils/stacktrace/call_stack.h"

#include <QCoreApplication>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fuzz {

inline void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

// Called at the start of each input; the first call makes the application object.
inline void start()
{
    static bool done = [] {
        static int argc = 1;
        static char name[] = "quorin-fuzz";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        qInstallMessageHandler(silence);
        logger.setSink([](std::string_view) {});
        return true;
    }();
    (void)done;
}

inline std::string_view bytes(const uint8_t *data, size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

// The input parsed as JSON, as the service client would (no nesting limit here: the targets that take JSON
// directly are given what the client lets through, which is at most 512 levels deep).
inline std::optional<nlohmann::ordered_json> json(std::string_view text)
{
    int deepest = 0;
    auto result = nlohmann::ordered_json::parse(
        text,
        [&deepest](int depth, nlohmann::ordered_json::parse_event_t, nlohmann::ordered_json &) {
            deepest = depth > deepest ? depth : deepest;
            return depth <= 512;
        },
        false);
    if (result.is_discarded())
        return std::nullopt;
    return result;
}

} // namespace fuzz

// Runs once before the first input. A failed conversion or an error entry captures the call stack, and the first
// capture reads the program's debug information: seconds in an instrumented build, which would otherwise count
// against the first input's time limit.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::start();
    (void)CallStack::capture(1);
    return 0;
}
