/*
 * Tells whether a filter holds a condition at all and moves filters through a QDataStream, where
 * writer and reader must name the fields in the same order.
 */
#include "workbench/core/GridFilter.h"

namespace kel
{

// Groups may be present and still hold nothing: two groups without conditions count as empty.
bool GridFilter::isEmpty() const
{
    for (const FilterGroup& g : groups)
        if (!g.conditions.isEmpty()) return false;
    return true;
}

QDataStream& operator<<(QDataStream& s, const GridFilter& f)
{
    s << f.active << qint32(f.groups.size());
    for (const FilterGroup& g : f.groups) {
        s << qint32(g.join == FilterGroup::Join::Or ? 1 : 0) << g.fromFilterRow
          << qint32(g.conditions.size());
        for (const FilterCondition& c : g.conditions)
            s << c.column << c.pattern << c.displayText;
    }
    return s;
}

QDataStream& operator>>(QDataStream& s, GridFilter& f)
{
    // Starts from a blank filter, so groups already in f do not mix with those read.
    f = GridFilter();
    qint32 n = 0;
    s >> f.active >> n;
    // Checked before the loop, so damaged bytes cannot ask for billions of groups.
    if (n < 0 || n > 10000) {
        s.setStatus(QDataStream::ReadCorruptData);
        return s;
    }
    for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        FilterGroup g;
        qint32 join = 0, m = 0;
        s >> join >> g.fromFilterRow >> m;
        if (m < 0 || m > 10000 || (join != 0 && join != 1)) {
            s.setStatus(QDataStream::ReadCorruptData);
            return s;
        }
        g.join = join ? FilterGroup::Join::Or : FilterGroup::Join::And;
        for (qint32 k = 0; k < m && s.status() == QDataStream::Ok; ++k) {
            FilterCondition c;
            s >> c.column >> c.pattern >> c.displayText;
            g.conditions.append(c);
        }
        f.groups.append(g);
    }
    return s;
}

} // namespace kel
