// The demo service's cryptography on Windows (CNG), run under wine by scripts/check-windows.sh, which
// compares what it prints with the same computations made on Linux:
//   demo_crypto_check.exe FILE   prints "pbkdf2 <hex>", "md5 <hex>", then one "ok"/"FAIL" line per rule
//   and last "demo crypto: <n> failed".
#include "crypto.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_crypto_check FILE\n");
        return 2;
    }
    std::printf("pbkdf2 %s\n", demo::hashPassword("salt", "password").c_str());
    std::printf("md5 %s\n", demo::md5OfFile(argv[1]).c_str());
    int failed = 0;
    auto check = [&](bool ok, const char *what) {
        std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
        failed += ok ? 0 : 1;
    };
    const std::string a = demo::randomHex(16), b = demo::randomHex(16);
    check(a.size() == 32 && a.find_first_not_of("0123456789abcdef") == std::string::npos, "random bytes as hex");
    check(a != b, "two random tokens differ");
    check(demo::md5OfFile("no-such-file").empty(), "an unreadable file has no digest");
    check(demo::constantTimeEquals("abc", "abc") && !demo::constantTimeEquals("abc", "abd")
              && !demo::constantTimeEquals("abc", "ab"),
          "equal texts compare equal, others not");
    std::printf("demo crypto: %d failed\n", failed);
    return failed == 0 ? 0 : 1;
}
