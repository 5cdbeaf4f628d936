#pragma once
// The filter of a grid view: groups of conditions on columns. Conditions inside a group are joined with the
// group's operator; groups are joined with AND. Conditions name their column, so a filter survives a change
// of the column order and can be stored with a layout.
#include <QDataStream>
#include <QList>
#include <QString>

namespace kel
{

struct FilterCondition {
    QString column;      // the column's name
    QString pattern;     // LIKE pattern on the stored value's text
    QString displayText; // shown for the condition
    friend bool operator==(const FilterCondition&, const FilterCondition&) = default;
};

struct FilterGroup {
    enum class Join { And, Or };
    Join join = Join::Or;
    bool fromFilterRow = false; // the conditions typed into the filter row
    QList<FilterCondition> conditions;
    friend bool operator==(const FilterGroup&, const FilterGroup&) = default;
};

struct GridFilter {
    bool active = false;
    QList<FilterGroup> groups;

    bool isEmpty() const;
    // Whether the filter narrows the rows at all.
    bool isEffective() const { return active && !isEmpty(); }
    friend bool operator==(const GridFilter&, const GridFilter&) = default;
};

QDataStream& operator<<(QDataStream& s, const GridFilter& f);
QDataStream& operator>>(QDataStream& s, GridFilter& f);

} // namespace kel
