#pragma once

#include <filesystem>
#include <string>

// Whether a downloaded installer may be started, judged by its Authenticode signature: when the
// running program carries one, the installer must carry a valid one from the same signer. A
// program without a signature (a development build, and every build on a system without
// Authenticode) has nothing to compare with, and the check is skipped.
//
// Reads files and may take a moment (the signature's certificate chain): call it off the UI
// thread. Needs no Qt, so the Windows side is cross-compiled and run under wine on its own.
struct InstallerSignature
{
    enum class Verdict {
        ProgramUnsigned, // nothing to compare with: the installer is not judged by its signature
        Trusted,         // valid signature from the running program's signer
        Refused,         // no valid signature, or another signer's
    };
    Verdict verdict = Verdict::ProgramUnsigned;
    std::string reason; // one line for the console
};

InstallerSignature checkInstallerSignature(const std::filesystem::path &installer);
// The same judgement against the given program file in place of the running one's.
InstallerSignature checkInstallerSignature(const std::filesystem::path &program,
                                           const std::filesystem::path &installer);

// The parts, for the Windows check program: a file's own signature and its signer.
struct FileSignature
{
    bool signedFile = false; // carries an Authenticode signature at all (valid or not)
    bool valid = false;      // the signature verifies and chains to a trusted root
    std::string signer;      // the signing certificate's subject, e.g. "CN=..., O=..."; empty when unsigned
    std::string detail;      // the system's verdict in words
};
FileSignature readFileSignature(const std::filesystem::path &file);
