// The stored password's check, which the database server runs inside itself (udr/): any stored value and
// any typed password, never a crash and never a read past the input. A stored value that is not a
// well-formed hash matches exactly the same text typed; a well-formed one never matches as typed text, and
// a fresh hash of a password matches that password.
#include "access/core/PasswordCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

namespace
{

// The iterations a stored value names, when it looks like a hash; a slow count is left out of the run (the
// count is the hash's own cost, not a fault).
long iterationsNamed(const std::string& stored)
{
    const size_t a = stored.find('$');
    if (a == std::string::npos) return 0;
    const size_t b = stored.find('$', a + 1);
    if (b == std::string::npos || b - a - 1 > 9) return 0;
    return std::strtol(stored.substr(a + 1, b - a - 1).c_str(), nullptr, 10);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string typed = in.ConsumeRandomLengthString(64);
    std::string stored = in.ConsumeRandomLengthString(260);
    if (in.ConsumeBool()) stored = "pbkdf2-sha256$1000$" + stored; // reach the parser's later fields
    const bool hash = kel::password::isHash(stored);
    if (hash && iterationsNamed(stored) > 5000) return 0;
    const kel::password::Match m = kel::password::verify(typed, stored);
    if (typed.empty() || stored.empty()) {
        if (m != kel::password::Match::No) std::abort();
    } else if (!hash) {
        if ((m == kel::password::Match::LegacyPlain) != (typed == stored)) std::abort();
    } else if (m == kel::password::Match::LegacyPlain) {
        std::abort();
    }
    if (!typed.empty() && in.ConsumeIntegralInRange<int>(0, 63) == 0) {
        const std::string fresh = kel::password::hash(typed, 1000);
        if (!kel::password::isHash(fresh) ||
            kel::password::verify(typed, fresh) != kel::password::Match::Hashed)
            std::abort();
    }
    return 0;
}
