// Checks the updater's verdict on a downloaded installer's Authenticode signature against real
// signed files: scripts/check-windows.sh makes a test root (trusted in its wine prefix only), two
// publishers under it, a renewed certificate of the first and a self-signed certificate carrying
// the first one's name, signs stand-in programs and installers with them, signs this program as
// the first publisher and runs it under wine in the folder holding the files.
#include "platform/installer_signature.h"

#include <cstdio>
#include <string>

namespace {

using Verdict = InstallerSignature::Verdict;

const char *name(Verdict verdict)
{
    switch (verdict) {
    case Verdict::ProgramUnsigned: return "not checked";
    case Verdict::Trusted: return "trusted";
    case Verdict::Refused: return "refused";
    }
    return "?";
}

struct Case
{
    const char *what;
    const char *program; // nullptr: the running program, this one, signed by publisher A
    const char *installer;
    Verdict expected;
    const char *because; // a piece of the console line, so that a refusal is refused for its own reason
};

const Case cases[] = {
    {"an unsigned program does not judge the installer", "program.exe", "installer_b.exe", Verdict::ProgramUnsigned,
     "carries no Authenticode signature"},
    {"installer signed by the program's publisher", "program_a.exe", "installer_a.exe", Verdict::Trusted,
     "as the program is"},
    {"installer signed by the publisher's renewed certificate", "program_a.exe", "installer_a_renewed.exe",
     Verdict::Trusted, "as the program is"},
    {"installer signed by another publisher", "program_a.exe", "installer_b.exe", Verdict::Refused,
     "the installer is signed by \"O=Quorin Test, CN=Publisher B\""},
    {"unsigned installer", "program_a.exe", "installer.exe", Verdict::Refused, "no signature"},
    {"installer changed by one byte after signing", "program_a.exe", "installer_a_changed.exe", Verdict::Refused,
     "changed after it was signed"},
    {"installer signed by a self-signed certificate with the publisher's name", "program_a.exe",
     "installer_self_signed.exe", Verdict::Refused, "untrusted root"},
    {"the running program's own signer: same publisher", nullptr, "installer_a.exe", Verdict::Trusted,
     "as the program is"},
    {"the running program's own signer: another publisher", nullptr, "installer_b.exe", Verdict::Refused,
     "the installer is signed by \"O=Quorin Test, CN=Publisher B\""},
};

} // namespace

int main()
{
    int failures = 0;
    for (const Case &c : cases) {
        const InstallerSignature judged =
            c.program ? checkInstallerSignature(c.program, c.installer) : checkInstallerSignature(c.installer);
        const bool ok = judged.verdict == c.expected && judged.reason.find(c.because) != std::string::npos;
        std::printf("%s %s: %s (%s)\n", ok ? "ok  " : "FAIL", c.what, name(judged.verdict), judged.reason.c_str());
        if (!ok) {
            std::printf("     expected %s, \"%s\"\n", name(c.expected), c.because);
            ++failures;
        }
    }
    std::printf("installer signature: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
