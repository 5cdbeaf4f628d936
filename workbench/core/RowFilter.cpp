/*
 * Prepares filter groups for one dataset and tests records against them. The constructor pairs
 * each usable condition with a reader of its field's text, and notes in m_never when some group
 * can already be seen to fail for every record. passes() then needs every group to hold, and
 * leaves a group as soon as its result is settled.
 */
#include "workbench/core/RowFilter.h"

#include "data/core/DataSet.h"

#include <algorithm>

namespace kel
{

namespace
{

// How dear a field's text is to make: cheap texts are tried first, so that an OR group stops at its first
// match and an AND group at its first miss as early as it can.
int cost(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return 0;
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
        return 1;
    case FieldKind::Decimal:
        return 2;
    case FieldKind::Double:
        return 3;
    default:
        return 4;
    }
}

} // namespace

RowFilter::RowFilter(const DataSet& ds, const std::vector<CompiledGroup>& groups, const QLocale& locale)
{
    for (const CompiledGroup& g : groups) {
        if (g.conditions.empty()) continue;
        Group cg{g.orJoin, {}};
        for (const CompiledCondition& c : g.conditions) {
            if (c.field < 0 || c.field >= ds.fieldCount()) continue;
            auto st = std::make_unique<StoredText>(ds, c.field, locale);
            // If the field's texts lack a character the pattern needs, the condition cannot be
            // met: that sinks an AND group, while an OR group merely loses one alternative.
            if (!st->mayContain(c.pattern.literals())) {
                if (!g.orJoin) m_never = true;
                continue;
            }
            // Points into the caller's groups, hence the demand that they outlive the filter.
            cg.conditions.push_back(Condition{std::move(st), &c.pattern, c.field});
        }
        if (cg.conditions.empty() && g.orJoin) m_never = true;
        std::stable_sort(cg.conditions.begin(), cg.conditions.end(),
                         [&ds](const Condition& a, const Condition& b) {
                             // Order affects only speed, not the result; equal costs keep their
                             // given order.
                             return cost(ds.field(a.field).kind) < cost(ds.field(b.field).kind);
                         });
        m_groups.push_back(std::move(cg));
    }
}

bool RowFilter::passes(int record)
{
    if (m_never) return false;
    for (Group& g : m_groups) {
        bool any = false, all = true;
        for (Condition& c : g.conditions) {
            QStringView v;
            // A record for which text() returns false misses the condition, even with the pattern
            // "%".
            const bool ok = c.text->text(record, v) && c.pattern->matches(v);
            if (ok) {
                any = true;
                if (g.orJoin) break;
            } else {
                all = false;
                if (!g.orJoin) break;
            }
        }
        if (g.orJoin ? !any : !all) return false;
    }
    return true;
}

} // namespace kel
