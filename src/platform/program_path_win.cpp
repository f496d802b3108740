#include "platform/program_path.h"

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX // std::min / std::max, not the SDK's macros
#endif
#include <windows.h>

#include <string>

std::filesystem::path programDirectory()
{
    return programFile().parent_path();
}

std::filesystem::path programFile()
{
    // The path may be longer than MAX_PATH; a full buffer means it was cut.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

#endif
