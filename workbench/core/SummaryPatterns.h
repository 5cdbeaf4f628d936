#pragma once
// The summary patterns a grid model keeps parsed (its private part, shared by its source files).
#include "data/core/Patterns.h"
#include "workbench/core/GridModel.h"

#include <QHash>
#include <QLocale>
#include <optional>

namespace kel
{

// Summary patterns parsed once each: every group's footer formats the same few patterns again. Kept by
// pattern text, so a changed pattern simply finds another entry. The workstation's number symbols are
// taken again only when the default locale changed.
struct GridModel::SummaryPatterns {
    struct Parsed {
        NumberPattern number;
        std::optional<DateTimePattern> dateTime; // parsed when first a date is formatted with it
    };
    QHash<QString, Parsed> byText;
    std::optional<QLocale> symbolsOf; // the locale `symbols` were taken from
    NumberSymbols symbols;

    Parsed& parsed(const QString& pattern)
    {
        auto it = byText.find(pattern);
        if (it != byText.end()) return *it;
        if (byText.size() >= 64) byText.clear(); // patterns typed over and over: keep only the recent ones
        return *byText.insert(pattern, Parsed{NumberPattern::parse(pattern), std::nullopt});
    }
    const DateTimePattern& dateTime(const QString& pattern)
    {
        Parsed& p = parsed(pattern);
        if (!p.dateTime) p.dateTime = DateTimePattern::parse(pattern);
        return *p.dateTime;
    }
    const NumberSymbols& symbolsFor(const QLocale& locale)
    {
        if (!symbolsOf || *symbolsOf != locale) {
            symbols = NumberSymbols::fromLocale(locale);
            symbolsOf = locale;
        }
        return symbols;
    }
};

} // namespace kel
