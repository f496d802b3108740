// Checks that the Windows program finds its own folder before Qt is up (the configuration file
// beside the executable is read from there). Built and run under wine by scripts/check-windows.sh.
#include "platform/program_path.h"

#include <cstdio>

int main(int, char **argv)
{
    const std::filesystem::path dir = programDirectory();
    const std::filesystem::path self = dir / std::filesystem::path(argv[0]).filename();
    std::printf("program directory: %s\n", dir.string().c_str());
    const bool ok = dir.is_absolute() && std::filesystem::exists(self);
    std::printf("%s the program directory holds the running executable\n", ok ? "ok  " : "FAIL");
    std::printf("program path: %d failed\n", ok ? 0 : 1);
    return ok ? 0 : 1;
}
