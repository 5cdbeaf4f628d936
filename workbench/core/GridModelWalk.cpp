// The walk over the rows of a grid model as displayed (export, printing).
#include "workbench/core/GridModel.h"

#include "workbench/core/ShownTexts.h"

#include "data/core/DataSet.h"
#include "data/core/Patterns.h"
#include "data/core/WorkshopFormat.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Guard.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <optional>

namespace kel
{

void GridModel::walk(GridRowVisitor& visitor, const QList<GridColumn*>& cols, const std::vector<char>* marked,
                     bool withFooter, bool allGroups) const
{
    const GridEngine& e = m_engine;
    auto isMarked = [&](int r) { return !marked || (size_t(r) < marked->size() && (*marked)[size_t(r)]); };
    auto anyMarked = [&](const GroupNode* g) {
        if (!marked) return true;
        for (int i = g->begin; i < g->end; ++i)
            if (isMarked(e.order()[size_t(i)])) return true;
        return false;
    };
    const DataSet* ds = m_dataSet;
    visitor.begin(cols);
    // What each column hands over, worked out once: its field (-1: none, or a password, whose value
    // never leaves the grid, only its mask), whether its value goes out and how its text is made.
    enum class Text : char { None, Stored, Shown };
    struct Part {
        GridColumn* column;
        int field;
        bool value;
        Text text;
    };
    std::vector<Part> parts;
    parts.reserve(size_t(cols.size()));
    for (qsizetype i = 0; i < cols.size(); ++i) {
        GridColumn* c = cols[i];
        const int f = c->fieldIndex();
        const GridCellNeed need = visitor.need(int(i));
        const bool password = c->editor() == EditorKind::Password;
        const Text text = need == GridCellNeed::Nothing         ? Text::None
                          : c->editor() == EditorKind::CheckBox ? Text::Stored
                                                                : Text::Shown;
        const int field = (f >= 0 && ds && !password) ? f : -1;
        parts.push_back({c, field, field >= 0 && need == GridCellNeed::ValueAndText, text});
    }
    // Only the columns that hand something over are visited per row (a visitor reading the record
    // itself asks for little).
    std::vector<size_t> busy;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].value || parts[i].text != Text::None) busy.push_back(i);
    // One pair of lists for all rows, filled again in place: no allocation per row.
    QList<Value> values(cols.size());
    QStringList texts(cols.size());
    auto dataRow = [&](int level, int r) {
        if (!busy.empty()) {
            // Unshared once per row (a visitor may have kept the lists), not once per cell.
            Value* const valueAt = values.data();
            QString* const textAt = texts.data();
            for (const size_t i : busy) {
                const Part& p = parts[i];
                if (p.value) valueAt[i] = ds->cell(r, p.field);
                switch (p.text) {
                case Text::None:
                    break;
                case Text::Stored:
                    textAt[i] = p.field >= 0 ? ds->cell(r, p.field).toString() : QString();
                    break;
                case Text::Shown:
                    textAt[i] = p.column->displayText(r);
                    break;
                }
            }
        }
        visitor.dataRow(level, r, values, texts);
    };
    const bool groupFooters = hasGroupFooters();
    std::function<void(const GroupNode*)> walkNode = [&](const GroupNode* n) {
        if (n->groups.empty()) {
            for (int i = n->begin; i < n->end; ++i) {
                const int r = e.order()[size_t(i)];
                if (isMarked(r)) dataRow(n->level + 1, r);
            }
            return;
        }
        for (const auto& g : n->groups) {
            if (!anyMarked(g.get())) continue;
            visitor.groupRow(g->level, groupCaption(g.get()));
            if (!g->expanded && !allGroups) continue;
            walkNode(g.get());
            if (groupFooters) {
                QList<Value> values;
                QStringList texts;
                for (GridColumn* c : cols) {
                    Value v;
                    size_t gi = 0;
                    for (const SummaryItem& s : m_summaries) {
                        if (!s.group) continue;
                        if (s.column == c && v.isNull() && gi < g->sums.size()) v = g->sums[gi];
                        ++gi;
                    }
                    values << v;
                    texts << groupFooterText(g.get(), c);
                }
                visitor.footerRow(g->level, values, texts);
            }
        }
    };
    walkNode(e.root());
    if (withFooter && hasFooterSummaries()) {
        QList<Value> values;
        QStringList texts;
        for (GridColumn* c : cols) {
            values << footerValue(c);
            texts << footerText(c);
        }
        visitor.footerRow(-1, values, texts);
    }
    visitor.end();
}

} // namespace kel
