#include "platform/program_path.h"

#ifndef _WIN32

std::filesystem::path programDirectory()
{
    return programFile().parent_path();
}

std::filesystem::path programFile()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe;
}

#endif
