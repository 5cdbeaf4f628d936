#include "workbench/core/LikeMatch.h"

namespace kel
{

namespace
{

// Does `segment` ('_' for any one character) match the text at `at`? The caller keeps it inside the text.
bool segmentAt(QStringView text, qsizetype at, QStringView segment)
{
    for (qsizetype i = 0; i < segment.size(); ++i)
        if (segment[i] != u'_' && segment[i] != text[at + i]) return false;
    return true;
}

// The first place at or after `from` where `segment` matches wholly before `limit`; -1 when there is none.
// A segment with '_' is looked for by its longest run without '_' (a segment of '_' alone fits anywhere).
qsizetype findSegment(QStringView text, qsizetype from, qsizetype limit, QStringView segment)
{
    qsizetype anchor = 0, anchorSize = 0;
    for (qsizetype i = 0; i < segment.size();) {
        qsizetype j = i;
        while (j < segment.size() && segment[j] != u'_')
            ++j;
        if (j - i > anchorSize) {
            anchor = i;
            anchorSize = j - i;
        }
        i = j + 1;
    }
    if (anchorSize == segment.size()) return text.first(limit).indexOf(segment, from);
    if (from + segment.size() > limit) return -1;
    if (anchorSize == 0) return from;
    const QStringView piece = segment.sliced(anchor, anchorSize);
    const QStringView room = text.first(limit - (segment.size() - anchor - anchorSize));
    for (qsizetype at = room.indexOf(piece, from + anchor); at >= 0; at = room.indexOf(piece, at + 1))
        if (segmentAt(text, at - anchor, segment)) return at - anchor;
    return -1;
}

} // namespace

// The pattern is its '%'-free segments: the first must match at the start, the last at the end, and the
// ones between in their order, each at its leftmost place after the one before (the leftmost place leaves
// the most room for the rest, so no other place needs trying). Each segment is looked for once from where
// the one before ended; only segments with '_' may compare a text place more than once.
bool likeMatch(QStringView text, QStringView pattern)
{
    const qsizetype firstPercent = pattern.indexOf(u'%');
    if (firstPercent < 0) return text.size() == pattern.size() && segmentAt(text, 0, pattern);
    // Every character other than '%' takes one of the text: a pattern with more of them never matches.
    if (pattern.size() - pattern.count(u'%') > text.size()) return false;
    const qsizetype lastPercent = pattern.lastIndexOf(u'%');
    const QStringView head = pattern.first(firstPercent);
    const QStringView tail = pattern.sliced(lastPercent + 1);
    if (head.size() + tail.size() > text.size()) return false;
    const qsizetype limit = text.size() - tail.size();
    if (!segmentAt(text, 0, head) || !segmentAt(text, limit, tail)) return false;
    qsizetype pos = head.size();
    for (qsizetype i = firstPercent + 1; i < lastPercent;) {
        const qsizetype next = pattern.indexOf(u'%', i);
        const QStringView segment = pattern.sliced(i, next - i);
        if (!segment.isEmpty()) {
            const qsizetype at = findSegment(text, pos, limit, segment);
            if (at < 0) return false;
            pos = at + segment.size();
        }
        i = next + 1;
    }
    return true;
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
