// Random tokens, salted password hashes, file digests: the system's cryptography (OpenSSL on Linux,
// CNG on Windows) in a few calls.
#pragma once

#include <cstddef>
#include <string>

namespace demo {

// `bytes` random bytes from the system generator, as lower-case hex.
std::string randomHex(int bytes);
// PBKDF2-HMAC-SHA256 of password with salt, as lower-case hex.
std::string hashPassword(const std::string &salt, const std::string &password);
// Comparison whose time does not depend on where the texts differ.
bool constantTimeEquals(const std::string &a, const std::string &b);
// Lower-case hex of `size` bytes.
std::string toHex(const unsigned char *data, size_t size);
// MD5 of a file's bytes as lower-case hex; empty when the file cannot be read.
std::string md5OfFile(const std::string &path);
// SHA-256 of a file's bytes, raw; empty when the file cannot be read.
std::string sha256OfFile(const std::string &path);
// The same in base64, as HTTP digest fields carry it.
std::string sha256OfFileBase64(const std::string &path);

} // namespace demo
