#include "crypto.h"

namespace demo {

std::string toHex(const unsigned char *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0f]);
    }
    return out;
}

std::string sha256OfFileBase64(const std::string &path)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string digest = sha256OfFile(path);
    std::string out;
    for (size_t i = 0; i < digest.size(); i += 3) {
        const auto byte = [&](size_t at) { return at < digest.size() ? static_cast<unsigned char>(digest[at]) : 0u; };
        const unsigned triple = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out.push_back(alphabet[(triple >> 18) & 63]);
        out.push_back(alphabet[(triple >> 12) & 63]);
        out.push_back(i + 1 < digest.size() ? alphabet[(triple >> 6) & 63] : '=');
        out.push_back(i + 2 < digest.size() ? alphabet[triple & 63] : '=');
    }
    return out;
}

} // namespace demo
