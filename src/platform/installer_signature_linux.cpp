#include "platform/installer_signature.h"

#ifndef _WIN32

// Authenticode is a Windows signature: a program running here never carries one, so there is no
// signer to compare an installer with.
FileSignature readFileSignature(const std::filesystem::path &)
{
    return {false, false, {}, "Authenticode signatures are not read on this system"};
}

InstallerSignature checkInstallerSignature(const std::filesystem::path &installer)
{
    return checkInstallerSignature({}, installer);
}

InstallerSignature checkInstallerSignature(const std::filesystem::path &, const std::filesystem::path &)
{
    return {InstallerSignature::Verdict::ProgramUnsigned,
            "the running program carries no Authenticode signature (development build): the installer's signature "
            "is not checked"};
}

#endif
