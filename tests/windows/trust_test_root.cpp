// Makes a test root certificate trusted inside a throw-away wine prefix, so that signatures chaining
// to it pass WinVerifyTrust there (scripts/check-windows.sh, before installer_signature_check.exe).
// It refuses to run outside wine: on a real PC it would add a root to the machine's trust store.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it builds on.
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char **argv)
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) {
        std::printf("FAIL not running under wine: the machine's trust store is left alone\n");
        return 1;
    }
    if (argc != 2) {
        std::printf("usage: trust_test_root <certificate.cer (DER)>\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (der.empty()) {
        std::printf("FAIL cannot read %s\n", argv[1]);
        return 1;
    }
    // The machine's Root store is the one WinVerifyTrust's chains end in (wine fills it from the host's
    // roots on first opening, which this opening does before the test root is added).
    const HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!root) {
        std::printf("FAIL cannot open the machine's Root store (%lu)\n", GetLastError());
        return 1;
    }
    const BOOL added = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(), DWORD(der.size()),
                                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    const DWORD error = added ? 0 : GetLastError();
    CertCloseStore(root, 0);
    if (!added) {
        std::printf("FAIL cannot add %s to the Root store (%lu)\n", argv[1], error);
        return 1;
    }
    std::printf("trusted in this prefix: %s\n", argv[1]);
    return 0;
}
