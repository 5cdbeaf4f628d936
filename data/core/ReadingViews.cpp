#include "data/core/ReadingViews.h"

#include <QSet>

namespace kel
{

const QStringList& tablesBehindViews()
{
    static const QStringList tables = {
        QStringLiteral("ZAPOSLENI"),         QStringLiteral("ZAPOSLENI_SATNICE"),
        QStringLiteral("EVID_VREMENA"),      QStringLiteral("EVID_OPERACIJA"),
        QStringLiteral("OPERACIJE"),         QStringLiteral("PRAZNICI"),
        QStringLiteral("ZAKLJUCENI_MESECI"), QStringLiteral("ISTORIJA_PROMENA"),
        QStringLiteral("NEUSPELE_PRIJAVE")};
    return tables;
}

namespace
{

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

struct Token {
    qsizetype begin = 0;
    qsizetype end = 0; // one past
    bool word = false; // a name or keyword (as opposed to punctuation)
};

// The tokens of `sql` outside quotes and comments.
QList<Token> tokens(const QString& sql)
{
    QList<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'' || c == u'"') {
            const QChar q = c;
            const qsizetype b = i;
            ++i;
            while (i < n) {
                if (sql[i] == q) {
                    if (i + 1 < n && sql[i + 1] == q) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.append({b, i, false}); // a literal or quoted name: never a table of ours
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (isNameChar(c)) {
            const qsizetype b = i;
            while (i < n && isNameChar(sql[i]))
                ++i;
            out.append({b, i, true});
        } else {
            out.append({i, i + 1, false});
            ++i;
        }
    }
    return out;
}

// Words after a table that show it has no alias of its own.
bool endsTheTable(const QString& word)
{
    static const QSet<QString> words = {
        QStringLiteral("WHERE"),     QStringLiteral("ORDER"),    QStringLiteral("GROUP"),
        QStringLiteral("HAVING"),    QStringLiteral("LEFT"),     QStringLiteral("RIGHT"),
        QStringLiteral("INNER"),     QStringLiteral("FULL"),     QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"),   QStringLiteral("JOIN"),     QStringLiteral("ON"),
        QStringLiteral("UNION"),     QStringLiteral("PLAN"),     QStringLiteral("ROWS"),
        QStringLiteral("FOR"),       QStringLiteral("WITH"),     QStringLiteral("SET"),
        QStringLiteral("RETURNING"), QStringLiteral("MATCHING"), QStringLiteral("VALUES"),
        QStringLiteral("USING")};
    return words.contains(word.toUpper());
}

} // namespace

QString throughReadingViews(const QString& sql)
{
    const QList<Token> t = tokens(sql);
    // Only the rows' own statements: definitions (a trigger's body names its tables), grants and blocks
    // stay as written.
    if (t.isEmpty() || !t[0].word) return sql;
    static const QSet<QString> dml = {QStringLiteral("SELECT"), QStringLiteral("INSERT"),
                                      QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                      QStringLiteral("MERGE"),  QStringLiteral("WITH")};
    const QString first = sql.mid(t[0].begin, t[0].end - t[0].begin).toUpper();
    if (!dml.contains(first)) return sql;
    // An insert, update, delete or merge writes its own table through the writing view.
    bool targetPending = first != QLatin1String("SELECT") && first != QLatin1String("WITH");
    QString out;
    qsizetype copied = 0;
    for (qsizetype k = 1; k < t.size(); ++k) {
        if (!t[k].word || !t[k - 1].word) continue;
        const QString keyword = sql.mid(t[k - 1].begin, t[k - 1].end - t[k - 1].begin).toUpper();
        if (keyword != QLatin1String("FROM") && keyword != QLatin1String("JOIN") &&
            keyword != QLatin1String("INTO") && keyword != QLatin1String("UPDATE"))
            continue;
        const QString name = sql.mid(t[k].begin, t[k].end - t[k].begin);
        const QString upper = name.toUpper();
        if (!tablesBehindViews().contains(upper)) continue;
        // A procedure's or function's call, "NAME(": not a table.
        if (k + 1 < t.size() && !t[k + 1].word && sql[t[k + 1].begin] == u'(' &&
            keyword != QLatin1String("INTO"))
            continue;
        // DELETE FROM, INSERT INTO, UPDATE: the statement's own table takes no alias here.
        const bool deleting =
            keyword == QLatin1String("FROM") && k >= 2 && t[k - 2].word &&
            sql.mid(t[k - 2].begin, t[k - 2].end - t[k - 2].begin).toUpper() == QLatin1String("DELETE");
        const bool reading =
            (keyword == QLatin1String("FROM") && !deleting) || keyword == QLatin1String("JOIN");
        bool aliased = false;
        if (k + 1 < t.size() && t[k + 1].word)
            aliased = !endsTheTable(sql.mid(t[k + 1].begin, t[k + 1].end - t[k + 1].begin));
        out += sql.mid(copied, t[k].begin - copied);
        const bool target = targetPending && !reading;
        if (target) targetPending = false;
        // Only a table the workstations write has a writing view; a write of any other (the history, the
        // failed logins) goes to the table itself, which refuses it.
        static const QSet<QString> written = {
            QStringLiteral("ZAPOSLENI"),        QStringLiteral("ZAPOSLENI_SATNICE"),
            QStringLiteral("EVID_VREMENA"),     QStringLiteral("EVID_OPERACIJA"),
            QStringLiteral("OPERACIJE"),        QStringLiteral("PRAZNICI"),
            QStringLiteral("ZAKLJUCENI_MESECI")};
        if (target && !written.contains(upper)) {
            out += name;
            copied = t[k].end;
            continue;
        }
        out += (target ? QStringLiteral("W_") : QStringLiteral("V_")) + upper;
        if (reading && !aliased) out += QLatin1Char(' ') + upper;
        copied = t[k].end;
    }
    out += sql.mid(copied);
    return out;
}

} // namespace kel
