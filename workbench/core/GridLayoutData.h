#pragma once
// A stored layout of a grid view as plain data, and its byte form. The byte form starts with a mark and a
// version and ends with a checksum, so that a layout of another build or a damaged one is refused whole.
#include "workbench/core/GridFilter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace kel
{

struct ColumnLayout {
    QString name;
    bool visible = true;
    int position = 0; // visual position among all columns
    int width = 0;
    int sortOrder = -1; // -1 none, 0 ascending, 1 descending
    int sortIndex = -1; // place among the sort keys
    int dateMode = 0;
    friend bool operator==(const ColumnLayout&, const ColumnLayout&) = default;
};

struct SummaryLayout {
    QString column;
    int kind = 0;       // SummaryKind
    bool group = false; // false: the footer
    QString format;
    friend bool operator==(const SummaryLayout&, const SummaryLayout&) = default;
};

struct GridLayoutData {
    QString viewName;
    QList<ColumnLayout> columns;
    QStringList groupColumns; // outermost first
    QList<SummaryLayout> summaries;
    bool hasFilter = false;
    GridFilter filter;
    friend bool operator==(const GridLayoutData&, const GridLayoutData&) = default;
};

QByteArray encodeLayout(const GridLayoutData& layout);
// nullopt for bytes that are not a layout of this build's format, or that are damaged.
std::optional<GridLayoutData> decodeLayout(const QByteArray& bytes);

} // namespace kel
