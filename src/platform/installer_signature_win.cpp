#include "platform/installer_signature.h"
#include "platform/program_path.h"

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX // std::min / std::max, not the SDK's macros
#endif
#include <windows.h>
// After windows.h, which they build on.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string statusText(LONG status)
{
    switch (status) {
    case ERROR_SUCCESS: return "valid signature";
    case LONG(TRUST_E_NOSIGNATURE): return "no signature";
    case LONG(TRUST_E_BAD_DIGEST): return "the file was changed after it was signed";
    case LONG(TRUST_E_SUBJECT_NOT_TRUSTED): return "the signature is not trusted";
    case LONG(TRUST_E_EXPLICIT_DISTRUST): return "the signer is distrusted";
    case LONG(CERT_E_UNTRUSTEDROOT): return "the certificate chain ends in an untrusted root";
    case LONG(CERT_E_CHAINING): return "the certificate chain cannot be built";
    case LONG(CERT_E_EXPIRED): return "the signing certificate has expired";
    case LONG(CERT_E_REVOKED): return "the signing certificate was revoked";
    case LONG(CRYPT_E_SECURITY_SETTINGS): return "the system's policy refuses the signature";
    default: break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "WinVerifyTrust answered 0x%08lx", static_cast<unsigned long>(status));
    return text;
}

// The system's own verdict: the embedded signature verifies, its chain ends in a trusted root.
// Revocation lists are not fetched (a classroom may be offline; the time limit is ours to keep).
LONG verifyTrust(const std::wstring &path)
{
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return status;
}

// The subject of the certificate that signed the file's embedded signature; empty when it has none.
std::string signerSubject(const std::wstring &path)
{
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    DWORD encoding = 0;
    DWORD contentType = 0;
    DWORD formatType = 0;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, &store, &message,
                          nullptr))
        return {};
    std::string subject;
    DWORD size = 0;
    if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size > 0) {
        std::vector<BYTE> buffer(size);
        if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) {
            const auto *signer = reinterpret_cast<const CMSG_SIGNER_INFO *>(buffer.data());
            CERT_INFO wanted{};
            wanted.Issuer = signer->Issuer;
            wanted.SerialNumber = signer->SerialNumber;
            if (PCCERT_CONTEXT certificate = CertFindCertificateInStore(store, encoding, 0, CERT_FIND_SUBJECT_CERT,
                                                                        &wanted, nullptr)) {
                const DWORD length = CertNameToStrW(encoding, &certificate->pCertInfo->Subject, CERT_X500_NAME_STR,
                                                    nullptr, 0);
                if (length > 1) {
                    std::wstring name(length, L'\0');
                    CertNameToStrW(encoding, &certificate->pCertInfo->Subject, CERT_X500_NAME_STR, name.data(),
                                   length);
                    name.resize(length - 1);
                    subject = utf8(name);
                }
                CertFreeCertificateContext(certificate);
            }
        }
    }
    CryptMsgClose(message);
    CertCloseStore(store, 0);
    return subject;
}

} // namespace

FileSignature readFileSignature(const std::filesystem::path &file)
{
    const std::wstring path = file.wstring();
    const LONG status = verifyTrust(path);
    FileSignature out;
    out.valid = status == ERROR_SUCCESS;
    out.signer = signerSubject(path);
    out.signedFile = out.valid || !out.signer.empty() || status != LONG(TRUST_E_NOSIGNATURE);
    out.detail = statusText(status);
    return out;
}

InstallerSignature checkInstallerSignature(const std::filesystem::path &installer)
{
    return checkInstallerSignature(programFile(), installer);
}

InstallerSignature checkInstallerSignature(const std::filesystem::path &program,
                                           const std::filesystem::path &installer)
{
    if (program.empty())
        return {InstallerSignature::Verdict::Refused, "the running program's own file is not known"};
    const FileSignature own = readFileSignature(program);
    if (!own.signedFile)
        return {InstallerSignature::Verdict::ProgramUnsigned,
                "the running program carries no Authenticode signature (development build): the installer's "
                "signature is not checked"};
    if (own.signer.empty())
        return {InstallerSignature::Verdict::Refused, "the running program's signer cannot be read (" + own.detail + ")"};
    const FileSignature theirs = readFileSignature(installer);
    if (!theirs.valid)
        return {InstallerSignature::Verdict::Refused, "the installer's signature is not valid: " + theirs.detail};
    // The same subject, not the same certificate: a renewed certificate of the same publisher still signs updates.
    if (theirs.signer != own.signer)
        return {InstallerSignature::Verdict::Refused,
                "the installer is signed by \"" + theirs.signer + "\", the program by \"" + own.signer + "\""};
    return {InstallerSignature::Verdict::Trusted, "signed by \"" + theirs.signer + "\", as the program is"};
}

#endif
