// The database server's half of the sign-in and of what a day is worth: the server loads this module (from
// its plugins/udr folder) for the functions LOZINKA_PROVERI and LOZINKA_HES of the database, so that a
// password is checked where the rights are decided, against a hash that no workstation can read; and for
// NORMA_SATI and PODELA_DANA, which the triggers of the time and operation records call on every write, so
// that every stored day is divided by the one rule the program also compiles (recording/core/DayRule).
// Nothing here may throw past the function's edge or touch memory beyond its messages: it runs inside the
// server.
#define FB_UDR_STATUS_TYPE ::Firebird::ThrowStatusWrapper
#define FB_DLL_EXPORT __attribute__((visibility("default")))
#include <firebird/UdrCppEngine.h>

#include "access/core/PasswordCheck.h"
#include "recording/core/DayRule.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string_view>

namespace
{

int pinUdrEngine(dl_phdr_info* info, size_t, void*)
{
    const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
    constexpr std::string_view engine = "/libudr_engine.so";
    if (name.size() >= engine.size() && name.substr(name.size() - engine.size()) == engine)
        ::dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// The engine may release a function object of this module after it has let go of the module and of the
// UDR engine that loaded it (at its shutdown, with a connection still open): both stay mapped for the life
// of the process, so that such a late call finds their code.
__attribute__((constructor)) void keepLoaded()
{
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&keepLoaded), &self) && self.dli_fname)
        ::dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    ::dl_iterate_phdr(&pinUdrEngine, nullptr);
}

// The messages' texts are CHARACTER SET OCTETS: the bytes as the client sent them (UTF-8).
template <typename V> std::string_view bytesOf(const V& v)
{
    const size_t n = v.length <= sizeof(v.str) ? v.length : sizeof(v.str);
    return std::string_view(v.str, n);
}

} // namespace

// LOZINKA_PROVERI(UNETA, SACUVANA): 1 the password matches the stored hash, 2 it matches a password kept
// as typed by an old version (store a hash in its place), 0 otherwise (also for a null).
FB_UDR_BEGIN_FUNCTION(lozinka_proveri)
FB_UDR_MESSAGE(InMessage, (FB_VARCHAR(512), uneta)(FB_VARCHAR(800), sacuvana));
FB_UDR_MESSAGE(OutMessage, (FB_INTEGER, ishod));

FB_UDR_EXECUTE_FUNCTION
{
    out->ishodNull = FB_FALSE;
    out->ishod = 0;
    if (in->unetaNull || in->sacuvanaNull) return;
    try {
        switch (kel::password::verify(bytesOf(in->uneta), bytesOf(in->sacuvana))) {
        case kel::password::Match::Hashed:
            out->ishod = 1;
            break;
        case kel::password::Match::LegacyPlain:
            out->ishod = 2;
            break;
        case kel::password::Match::No:
            break;
        }
    } catch (...) {
        out->ishod = 0;
    }
}
FB_UDR_END_FUNCTION

// LOZINKA_HES(UNETA): a new salted hash of the password; null for a null or empty one, or when the
// server has no random bytes.
FB_UDR_BEGIN_FUNCTION(lozinka_hes)
FB_UDR_MESSAGE(InMessage, (FB_VARCHAR(512), uneta));
FB_UDR_MESSAGE(OutMessage, (FB_VARCHAR(200), hes));

FB_UDR_EXECUTE_FUNCTION
{
    out->hesNull = FB_TRUE;
    out->hes.length = 0;
    if (in->unetaNull || bytesOf(in->uneta).empty()) return;
    try {
        const std::string h = kel::password::hash(bytesOf(in->uneta));
        if (h.size() > sizeof(out->hes.str)) return;
        std::memcpy(out->hes.str, h.data(), h.size());
        out->hes.length = ISC_USHORT(h.size());
        out->hesNull = FB_FALSE;
    } catch (...) {
    }
}
FB_UDR_END_FUNCTION

// NORMA_SATI(KOLICINA, NORMA): the norm hours of one operation record (ZARADJENO_SATI). An empty quantity
// counts as 0, an empty norm gives 0; null when quantity × norm does not fit the money value it is rounded
// to (the trigger refuses such a record).
FB_UDR_BEGIN_FUNCTION(norma_sati)
FB_UDR_MESSAGE(InMessage, (FB_SCALED_BIGINT(-3), kolicina)(FB_SCALED_BIGINT(-2), norma));
FB_UDR_MESSAGE(OutMessage, (FB_DOUBLE, sati));

FB_UDR_EXECUTE_FUNCTION
{
    out->satiNull = FB_TRUE;
    out->sati = 0;
    const long long quantity = in->kolicinaNull ? 0 : static_cast<long long>(in->kolicina);
    const std::optional<long long> norm =
        in->normaNull ? std::nullopt : std::optional<long long>(static_cast<long long>(in->norma));
    if (!kel::normProductFits(quantity, 3, norm, 2)) return;
    out->sati = kel::operationNormHours(quantity, 3, norm, 2);
    out->satiNull = FB_FALSE;
}
FB_UDR_END_FUNCTION

// PODELA_DANA(SATI, MINUTA, SLOBODAN, NORMA, VRSTA): one hour kind of a day as the rule divides it: VRSTA 1
// regular, 2 overtime, 3 additional hours. SLOBODAN 1: a weekend or a public holiday. Empty hours, minutes
// or norm hours count as 0.
FB_UDR_BEGIN_FUNCTION(podela_dana)
FB_UDR_MESSAGE(InMessage,
               (FB_INTEGER, sati)(FB_INTEGER, minuta)(FB_SMALLINT, slobodan)(FB_DOUBLE, norma)(FB_SMALLINT,
                                                                                               vrsta));
FB_UDR_MESSAGE(OutMessage, (FB_DOUBLE, deo));

FB_UDR_EXECUTE_FUNCTION
{
    const kel::DayClassification c =
        kel::classifyDay(in->satiNull ? 0 : in->sati, in->minutaNull ? 0 : in->minuta,
                         !in->slobodanNull && in->slobodan != 0, in->normaNull ? 0.0 : in->norma);
    out->deoNull = FB_FALSE;
    switch (in->vrstaNull ? 0 : in->vrsta) {
    case 1:
        out->deo = c.result.regular;
        break;
    case 2:
        out->deo = c.result.overtime;
        break;
    case 3:
        out->deo = c.result.additional;
        break;
    default:
        out->deo = 0;
        out->deoNull = FB_TRUE;
    }
}
FB_UDR_END_FUNCTION

FB_UDR_IMPLEMENT_ENTRY_POINT
