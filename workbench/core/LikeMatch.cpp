#include "workbench/core/LikeMatch.h"

namespace kel
{

bool likeMatch(QStringView text, QStringView pattern)
{
    // Iterative wildcard matching with back-tracking to the last '%'.
    qsizetype t = 0, p = 0;
    qsizetype starP = -1, starT = 0;
    const qsizetype tn = text.size(), pn = pattern.size();
    while (t < tn) {
        if (p < pn && pattern[p] == u'%') {
            starP = p++;
            starT = t;
        } else if (p < pn && (pattern[p] == u'_' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pn && pattern[p] == u'%')
        ++p;
    return p == pn;
}

LikePattern::LikePattern(const QString& pattern) : m_pattern(pattern)
{
    bool underscore = false;
    int percents = 0;
    for (QChar c : pattern) {
        if (c == u'%')
            ++percents;
        else if (c == u'_')
            underscore = true;
        else
            m_literals.append(c);
    }
    if (underscore) {
        m_shape = Shape::General;
        return;
    }
    const qsizetype n = pattern.size();
    if (percents == 0) {
        m_shape = Shape::Exact;
        m_core = pattern;
    } else if (percents == n) {
        m_shape = Shape::Any;
    } else if (percents == 2 && n >= 2 && pattern.front() == u'%' && pattern.back() == u'%') {
        m_shape = Shape::Contains;
        m_core = pattern.mid(1, n - 2);
        m_matcher.setPattern(m_core);
        m_matcher.setCaseSensitivity(Qt::CaseSensitive);
    } else if (percents == 1 && pattern.back() == u'%') {
        m_shape = Shape::Prefix;
        m_core = pattern.left(n - 1);
    } else {
        m_shape = Shape::General;
    }
}

bool LikePattern::matches(QStringView text) const
{
    switch (m_shape) {
    case Shape::Any:
        return true;
    case Shape::Exact:
        return text == QStringView(m_core);
    case Shape::Prefix:
        return text.startsWith(m_core);
    case Shape::Contains:
        return text.size() >= m_core.size() && m_matcher.indexIn(text) >= 0;
    case Shape::General:
        break;
    }
    return likeMatch(text, m_pattern);
}

} // namespace kel
