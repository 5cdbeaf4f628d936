#pragma once
// Stored passwords: a salted, slow hash (PBKDF2-HMAC-SHA256) kept as one line of text,
//   pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
// Rows written before hashing was introduced still hold the password as typed; such a row is recognised
// (it is not a well-formed hash) and verified by a constant-time comparison, so that the login can
// replace it with a hash.
#include <QString>

namespace kel
{

// Iterations used for new hashes. Verification always uses the count stored with the hash.
inline constexpr int kPasswordIterations = 600000; // as password::kIterations

// A new hash of `password` with a fresh random salt. Throws std::runtime_error when the system's random
// source fails. `iterations` below 1000 are raised to 1000.
QString hashPassword(const QString& password, int iterations = kPasswordIterations);

// True when `stored` is a well-formed hash of this module (as opposed to a password stored as typed).
bool isPasswordHash(const QString& stored);

// True when `typed` matches `stored`. An empty or null stored value never matches, nor does an empty typed
// password. `isLegacyPlain` (optional) is set to true when `stored` is not a hash but a password kept as
// typed, whether or not it matched.
bool verifyPassword(const QString& typed, const QString& stored, bool* isLegacyPlain = nullptr);

} // namespace kel
