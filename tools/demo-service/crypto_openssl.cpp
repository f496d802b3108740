// The demo service's cryptography on Linux: OpenSSL's libcrypto.
#include "crypto.h"

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace demo {

std::string randomHex(int bytes)
{
    std::vector<unsigned char> buffer(static_cast<size_t>(bytes));
    if (RAND_bytes(buffer.data(), bytes) != 1)
        throw std::runtime_error("no random bytes available");
    return toHex(buffer.data(), buffer.size());
}

std::string hashPassword(const std::string &salt, const std::string &password)
{
    // Enough work to make a leaked table costly, little enough that a sign-in stays instant.
    constexpr int iterations = 20000;
    std::array<unsigned char, 32> key{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(key.size()), key.data())
        != 1)
        throw std::runtime_error("password hashing failed");
    return toHex(key.data(), key.size());
}

bool constantTimeEquals(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

// The digest of a file's bytes with `md`, raw; empty when the file cannot be read.
std::string digestOfFile(const std::string &path, const EVP_MD *md)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1)
        return {};
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = in.gcount();
        if (got > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(got)) != 1)
            return {};
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1)
        return {};
    return std::string(reinterpret_cast<const char *>(digest.data()), length);
}

} // namespace

std::string md5OfFile(const std::string &path)
{
    const std::string digest = digestOfFile(path, EVP_md5());
    return digest.empty() ? std::string() : toHex(reinterpret_cast<const unsigned char *>(digest.data()), digest.size());
}

std::string sha256OfFile(const std::string &path)
{
    return digestOfFile(path, EVP_sha256());
}

} // namespace demo
