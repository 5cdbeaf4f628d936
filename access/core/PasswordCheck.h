#pragma once
// The stored password's form and its check, in plain C++ with no Qt: the program and the database
// server's sign-in module (udr/) share it, so a password is checked the same way wherever it is checked.
//   pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
// A stored value that is not of this form is a password kept as typed by an old version.
#include <string>
#include <string_view>

namespace kel::password
{

// Iterations used for new hashes. Verification always uses the count stored with the hash.
inline constexpr int kIterations = 600000;
inline constexpr int kMinIterations = 1000;
inline constexpr int kMaxIterations =
    5000000; // a stored count beyond it is no hash: a check costs seconds at most

enum class Match {
    No,          // wrong password, empty stored or typed value
    Hashed,      // matches a well-formed hash
    LegacyPlain, // matches a password kept as typed: the caller should store a hash in its place
};

// A new hash of `password` (UTF-8 bytes) with a fresh random salt. Throws std::runtime_error when the
// system's random source or the hash fails. `iterations` are held within the limits above.
std::string hash(std::string_view password, int iterations = kIterations);

// True when `stored` is a well-formed hash of this form.
bool isHash(std::string_view stored);

// Compares `typed` with `stored` in time that does not depend on where they differ. Never throws.
Match verify(std::string_view typed, std::string_view stored) noexcept;

} // namespace kel::password
