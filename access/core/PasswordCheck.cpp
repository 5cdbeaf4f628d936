/*
 * Turns a password into a self-describing text of the form scheme$iterations$salt$hash and checks
 * typed passwords against such a text. Hashing draws a new salt and runs PBKDF2; verifying parses
 * the stored text and repeats the derivation with the salt and iteration count found there. Stored
 * text that does not parse is compared as a password kept as typed, and the result tells the two
 * kinds of match apart. Nothing is shared between calls.
 */
#include "access/core/PasswordCheck.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace kel::password
{

namespace
{

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
constexpr size_t kLongestStored = 200;

std::string encode(const unsigned char* data, size_t n)
{
    // Base64 gives four characters for every three bytes begun: 16 bytes take 24, 32 take 44. The
    // zero that EVP_EncodeBlock writes after them lands on the string's own terminator.
    std::string out(4 * ((n + 2) / 3), '\0');
    const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, int(n));
    out.resize(size_t(len < 0 ? 0 : len));
    return out;
}

// Strict base64 of exactly `bytes` bytes: the text must be the one encoding of what it decodes to.
bool decode(std::string_view text, size_t bytes, unsigned char* out)
{
    // 64 characters decode to 48 bytes, the size of buf, so this limit keeps the decoder inside
    // it.
    if (text.size() != 4 * ((bytes + 2) / 3) || text.size() > 64) return false;
    std::array<unsigned char, 48> buf{};
    const int len =
        EVP_DecodeBlock(buf.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    // EVP_DecodeBlock counts the padding as zero bytes.
    if (len < int(bytes) || len > int(bytes) + 2) return false;
    for (size_t i = bytes; i < size_t(len); ++i)
        if (buf[i] != 0) return false;
    // Encoding again refuses variants that decode to the same bytes, such as "AA" where the
    // padding "==" belongs.
    if (encode(buf.data(), bytes) != text) return false;
    std::copy(buf.begin(), buf.begin() + long(bytes), out);
    return true;
}

struct Parsed {
    int iterations = 0;
    unsigned char salt[kSaltBytes] = {};
    unsigned char hash[kHashBytes] = {};
};

// On false, p may be partly filled and must not be used.
bool parse(std::string_view stored, Parsed* p)
{
    if (stored.size() > kLongestStored) return false;
    std::string_view parts[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t end = i < 3 ? stored.find('$', start) : stored.size();
        if (end == std::string_view::npos) return false;
        parts[i] = stored.substr(start, end - start);
        start = end + 1;
    }
    if (parts[3].find('$') != std::string_view::npos || parts[0] != kScheme) return false;
    // Nine digits at most keep the value below 1,000,000,000, so it fits an int.
    if (parts[1].empty() || parts[1].size() > 9) return false;
    long long iterations = 0;
    for (char c : parts[1]) {
        if (c < '0' || c > '9') return false;
        iterations = iterations * 10 + (c - '0');
    }
    if (iterations < kMinIterations || iterations > kMaxIterations) return false;
    p->iterations = int(iterations);
    return decode(parts[2], kSaltBytes, p->salt) && decode(parts[3], kHashBytes, p->hash);
}

bool derive(std::string_view password, const unsigned char* salt, int iterations, unsigned char* out)
{
    return PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, int(kSaltBytes), iterations,
                             EVP_sha256(), int(kHashBytes), out) == 1;
}

bool digest(std::string_view data, unsigned char* out)
{
    unsigned int len = 0;
    return EVP_Digest(data.data(), data.size(), out, &len, EVP_sha256(), nullptr) == 1 && len == 32;
}

} // namespace

std::string hash(std::string_view password, int iterations)
{
    // Clamped to the range parse accepts; a count outside it would give a text that verify no
    // longer recognises as a hash.
    if (iterations < kMinIterations) iterations = kMinIterations;
    if (iterations > kMaxIterations) iterations = kMaxIterations;
    unsigned char salt[kSaltBytes];
    if (RAND_bytes(salt, int(kSaltBytes)) != 1)
        throw std::runtime_error("no random bytes for the password salt");
    unsigned char h[kHashBytes];
    if (!derive(password, salt, iterations, h)) throw std::runtime_error("password hashing failed");
    // The salt differs per call, so hashing one password twice gives different texts: compare with
    // verify, not by equality.
    return std::string(kScheme) + '$' + std::to_string(iterations) + '$' + encode(salt, kSaltBytes) + '$' +
           encode(h, kHashBytes);
}

bool isHash(std::string_view stored)
{
    Parsed p;
    return parse(stored, &p);
}

Match verify(std::string_view typed, std::string_view stored) noexcept
{
    // An empty stored password matches nothing, not even empty input.
    if (stored.empty() || typed.empty()) return Match::No;
    Parsed p;
    if (parse(stored, &p)) {
        unsigned char h[kHashBytes];
        if (!derive(typed, p.salt, p.iterations, h)) return Match::No;
        return CRYPTO_memcmp(h, p.hash, kHashBytes) == 0 ? Match::Hashed : Match::No;
    }
    // A password kept as typed: compare digests so that the time taken does not depend on where the
    // texts differ or on their lengths.
    unsigned char a[32], b[32];
    if (!digest(typed, a) || !digest(stored, b)) return Match::No;
    return CRYPTO_memcmp(a, b, 32) == 0 ? Match::LegacyPlain : Match::No;
}

} // namespace kel::password
