#include "access/core/PasswordHash.h"

#include <QByteArray>
#include <QList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace kel
{

namespace
{

const QByteArray kScheme = QByteArrayLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 100000000;

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

bool decodeBase64Strict(const QByteArray& text, int expectedBytes, QByteArray* out)
{
    const auto r = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.size() != expectedBytes) return false;
    *out = r.decoded;
    return true;
}

bool parse(const QString& stored, ParsedHash* out)
{
    if (stored.size() > 200) return false;
    const QByteArray text = stored.toLatin1();
    const QList<QByteArray> parts = text.split('$');
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    for (char c : parts[1])
        if (c < '0' || c > '9') return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || parts[1].size() > 9 || iterations < kMinIterations || iterations > kMaxIterations)
        return false;
    ParsedHash p;
    p.iterations = iterations;
    if (!decodeBase64Strict(parts[2], kSaltBytes, &p.salt) ||
        !decodeBase64Strict(parts[3], kHashBytes, &p.hash))
        return false;
    *out = p;
    return true;
}

QByteArray derive(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

QByteArray sha256(const QByteArray& data)
{
    QByteArray out(EVP_MAX_MD_SIZE, '\0');
    unsigned int len = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char*>(out.data()), &len,
                   EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("digest failed");
    out.resize(int(len));
    return out;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

QString hashPassword(const QString& password, int iterations)
{
    if (iterations < kMinIterations) iterations = kMinIterations;
    if (iterations > kMaxIterations) iterations = kMaxIterations;
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random bytes for the password salt");
    const QByteArray hash = derive(password.toUtf8(), salt, iterations);
    const QByteArray text =
        kScheme + '$' + QByteArray::number(iterations) + '$' + salt.toBase64() + '$' + hash.toBase64();
    return QString::fromLatin1(text);
}

bool isPasswordHash(const QString& stored)
{
    ParsedHash p;
    return parse(stored, &p);
}

bool verifyPassword(const QString& typed, const QString& stored, bool* isLegacyPlain)
{
    ParsedHash p;
    const bool hashed = parse(stored, &p);
    if (isLegacyPlain) *isLegacyPlain = !hashed && !stored.isEmpty();
    if (stored.isEmpty() || typed.isEmpty()) return false;
    const QByteArray typedBytes = typed.toUtf8();
    if (hashed) return sameBytes(derive(typedBytes, p.salt, p.iterations), p.hash);
    // A password kept as typed: compare digests so that the time taken does not depend on where the
    // texts differ or on their lengths.
    return sameBytes(sha256(typedBytes), sha256(stored.toUtf8()));
}

} // namespace kel
