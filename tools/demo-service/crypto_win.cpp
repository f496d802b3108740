// The demo service's cryptography on Windows: CNG (bcrypt.dll), part of the system.
#include "crypto.h"

#include <array>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <windows.h>

#include <bcrypt.h>

namespace demo {

namespace {

bool ok(NTSTATUS status) { return status >= 0; }

// An algorithm provider, closed when it goes.
class Provider
{
public:
    Provider(LPCWSTR algorithm, ULONG flags)
    {
        if (!ok(BCryptOpenAlgorithmProvider(&m_handle, algorithm, nullptr, flags)))
            m_handle = nullptr;
    }
    ~Provider()
    {
        if (m_handle)
            BCryptCloseAlgorithmProvider(m_handle, 0);
    }
    Provider(const Provider &) = delete;
    Provider &operator=(const Provider &) = delete;
    BCRYPT_ALG_HANDLE get() const { return m_handle; }

private:
    BCRYPT_ALG_HANDLE m_handle = nullptr;
};

} // namespace

std::string randomHex(int bytes)
{
    std::vector<unsigned char> buffer(static_cast<size_t>(bytes));
    if (!ok(BCryptGenRandom(nullptr, buffer.data(), static_cast<ULONG>(buffer.size()),
                            BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        throw std::runtime_error("no random bytes available");
    return toHex(buffer.data(), buffer.size());
}

std::string hashPassword(const std::string &salt, const std::string &password)
{
    // The same work as on Linux: a table made by one build is read by the other.
    constexpr ULONGLONG iterations = 20000;
    Provider hmac(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    std::array<unsigned char, 32> key{};
    if (!hmac.get()
        || !ok(BCryptDeriveKeyPBKDF2(hmac.get(), reinterpret_cast<PUCHAR>(const_cast<char *>(password.data())),
                                     static_cast<ULONG>(password.size()),
                                     reinterpret_cast<PUCHAR>(const_cast<char *>(salt.data())),
                                     static_cast<ULONG>(salt.size()), iterations, key.data(),
                                     static_cast<ULONG>(key.size()), 0)))
        throw std::runtime_error("password hashing failed");
    return toHex(key.data(), key.size());
}

bool constantTimeEquals(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    // Every byte is looked at, whatever the first difference.
    volatile unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

namespace {

// The digest of a file's bytes with the algorithm named, raw; empty when the file cannot be read.
std::string digestOfFile(const std::string &path, LPCWSTR algorithm, size_t length)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    Provider provider(algorithm, 0);
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!provider.get() || !ok(BCryptCreateHash(provider.get(), &hash, nullptr, 0, nullptr, 0, 0)))
        return {};
    std::vector<char> buffer(1 << 16);
    bool read = true;
    while (in && read) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = in.gcount();
        if (got > 0)
            read = ok(BCryptHashData(hash, reinterpret_cast<PUCHAR>(buffer.data()), static_cast<ULONG>(got), 0));
    }
    std::string digest(length, '\0');
    const bool finished =
        read && ok(BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), static_cast<ULONG>(length), 0));
    BCryptDestroyHash(hash);
    return finished ? digest : std::string();
}

} // namespace

std::string md5OfFile(const std::string &path)
{
    const std::string digest = digestOfFile(path, BCRYPT_MD5_ALGORITHM, 16);
    return digest.empty() ? std::string() : toHex(reinterpret_cast<const unsigned char *>(digest.data()), digest.size());
}

std::string sha256OfFile(const std::string &path)
{
    return digestOfFile(path, BCRYPT_SHA256_ALGORITHM, 32);
}

} // namespace demo
