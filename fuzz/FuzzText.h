#pragma once
// Texts drawn from a fuzzer's bytes: mostly characters of a small alphabet (so that patterns and texts
// meet often), now and then any UTF-16 unit.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <QStringView>
#include <cstdio>
#include <cstdlib>

namespace fuzz
{

// Up to `max` characters; `alphabet` gives the usual ones, `anyUnit` allows lone surrogates and the rest.
inline QString text(FuzzedDataProvider& in, size_t max, QStringView alphabet, bool anyUnit = true)
{
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, max);
    QString s;
    s.reserve(qsizetype(n));
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        const uint8_t b = in.ConsumeIntegral<uint8_t>();
        if (anyUnit && b >= 0xF0) {
            s.append(QChar(in.ConsumeIntegral<char16_t>()));
        } else if (!anyUnit && b >= 0xF0) {
            char16_t u = in.ConsumeIntegral<char16_t>();
            if ((u >= 0xD800 && u <= 0xDFFF) || u == 0) u = 0xE000; // valid UTF-16, no NUL
            s.append(QChar(u));
        } else {
            s.append(alphabet[b % alphabet.size()]);
        }
    }
    return s;
}

// Reports an oracle mismatch and stops the run (libFuzzer saves the input as a crash).
[[noreturn]] inline void mismatch(const char* what, const QString& detail)
{
    std::fprintf(stderr, "oracle mismatch: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

inline QString show(QStringView s)
{
    QString out = QLatin1String("\"");
    for (QChar c : s) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out + QLatin1String("\"");
}

} // namespace fuzz
