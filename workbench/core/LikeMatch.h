#pragma once
// LIKE matching as the grid's filter evaluates it: '%' matches any run of characters (none included),
// '_' matches exactly one character, there is no escape character, and letters compare exactly.
#include <QString>
#include <QStringMatcher>
#include <QStringView>

namespace kel
{

bool likeMatch(QStringView text, QStringView pattern);

// A pattern prepared once for matching many texts.
class LikePattern
{
public:
    LikePattern() = default;
    explicit LikePattern(const QString& pattern);

    const QString& text() const { return m_pattern; }
    bool matches(QStringView text) const;
    // Every character that a matching text must contain (the pattern without its wildcards).
    const QString& literals() const { return m_literals; }

private:
    enum class Shape { General, Contains, Prefix, Exact, Any };
    QString m_pattern;
    QString m_literals;
    QString m_core; // the literal part for the simple shapes
    QStringMatcher m_matcher;
    Shape m_shape = Shape::General;
};

} // namespace kel
