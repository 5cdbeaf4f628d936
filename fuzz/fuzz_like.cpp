// LIKE matching of the grid's filter and of the quick search: the prepared pattern and the plain matcher
// agree with each other, with a table of matching prefixes and, for patterns with few '%', with a
// regular-expression translation.
#include "FuzzText.h"

#include "workbench/core/LikeMatch.h"

#include <QRegularExpression>

#include <optional>
#include <vector>

namespace
{

// '%' any run, '_' one character, everything else itself: the table of which pattern prefixes match which
// text prefixes.
bool reference(const QString& text, const QString& pattern)
{
    const qsizetype n = text.size();
    std::vector<char> row(size_t(n) + 1, 0), next(size_t(n) + 1);
    row[0] = 1;
    for (QChar p : pattern) {
        next.assign(next.size(), 0);
        for (qsizetype j = 0; j <= n; ++j) {
            if (p == u'%')
                next[size_t(j)] = row[size_t(j)] || (j > 0 && next[size_t(j - 1)]);
            else if (j > 0)
                next[size_t(j)] = row[size_t(j - 1)] && (p == u'_' || p == text[j - 1]);
        }
        row.swap(next);
    }
    return row[size_t(n)] != 0;
}

// The same as a regular expression. Only for patterns with a few '%' runs: with many, the engine's
// back-tracking limit ends a match that exists with "no match".
std::optional<bool> regexReference(const QString& text, const QString& pattern)
{
    // A run of '%' is one '%'.
    QString rx;
    int anyRuns = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'%' && i > 0 && pattern[i - 1] == u'%') continue;
        if (c == u'%') {
            rx += QLatin1String(".*");
            ++anyRuns;
        } else if (c == u'_') {
            rx += QLatin1Char('.');
        } else {
            rx += QRegularExpression::escape(QString(c));
        }
    }
    if (anyRuns > 4) return std::nullopt;
    const QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                                QRegularExpression::DotMatchesEverythingOption);
    if (!re.isValid()) fuzz::mismatch("regex translation invalid", rx);
    return re.match(text).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const uint8_t mode = in.ConsumeIntegral<uint8_t>();
    // BMP text only for the oracle: the matcher counts UTF-16 units, the regex code points.
    const bool plain = (mode & 1) == 0;
    static const QString alphabet = QStringLiteral("aab%_A.*\\()[]$^?+ \u0161\u0160\n");
    QString pattern = fuzz::text(in, (mode & 2) ? 4000 : 40, alphabet, !plain);
    if (mode & 4) {
        // The quick search: "%" + the typed text with a..z in capitals + "%".
        QString typed = pattern;
        for (QChar& c : typed)
            if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
        pattern = QLatin1Char('%') + typed + QLatin1Char('%');
    }
    const QString text = fuzz::text(in, (mode & 2) ? 32767 : 200, alphabet, !plain);

    const bool prepared = kel::LikePattern(pattern).matches(text);
    const bool direct = kel::likeMatch(text, pattern);
    if (prepared != direct)
        fuzz::mismatch("LikePattern vs likeMatch",
                       fuzz::show(pattern) + QLatin1String(" ~ ") + fuzz::show(text));
    if (plain && pattern.size() <= 40 && text.size() <= 200) {
        const bool expected = reference(text, pattern);
        if (direct != expected)
            fuzz::mismatch("likeMatch vs reference",
                           fuzz::show(pattern) + QLatin1String(" ~ ") + fuzz::show(text));
        if (const auto rx = regexReference(text, pattern); rx && *rx != expected)
            fuzz::mismatch("reference vs regex",
                           fuzz::show(pattern) + QLatin1String(" ~ ") + fuzz::show(text));
    }
    // Every character the pattern names must be in a matching text.
    if (direct) {
        kel::LikePattern p(pattern);
        for (QChar c : p.literals())
            if (!text.contains(c))
                fuzz::mismatch("literals", fuzz::show(pattern) + QLatin1String(" ~ ") + fuzz::show(text));
    }
    return 0;
}
