/*
 * Works out the text of a column's cells straight from the dataset, and announces changed settings
 * through changed(). displayText() finds the field, then masks the value, replaces it by a lookup
 * name or formats it by its type. The lookup table and the parsed pattern are built on first use
 * and kept, so whatever alters their input has to discard them before the texts are asked for
 * again.
 */
#include "workbench/core/GridColumn.h"

#include "data/core/DataSet.h"
#include "data/core/Patterns.h"
#include "data/core/WorkshopFormat.h"
#include "workbench/core/GridModel.h"

#include <QHash>
#include <QLocale>
#include <algorithm>

namespace kel
{

// One pass over the source fills both: the hash serves single cells, the list keeps the source's
// order and the original key values for choosing.
struct GridColumn::LookupCache {
    bool valid = false;
    QHash<QString, QString> names; // key text -> shown name
    QList<QPair<Value, QString>> items;
};

// The pattern is parsed both as a number and as a date pattern; the type of each value decides
// which one is used.
struct GridColumn::Formatter {
    QString pattern;
    NumberPattern number;
    DateTimePattern dateTime;
    NumberSymbols symbols;
    QLocale locale;
};

GridColumn::GridColumn(GridModel* model, const QString& name, const QString& field)
    : QObject(model), m_model(model), m_field(field)
{
    setObjectName(name);
}

// Defined here because deleting the two unique_ptr members needs the complete LookupCache and
// Formatter.
GridColumn::~GridColumn() = default;

int GridColumn::index() const
{
    return m_model->indexOfColumn(this);
}

int GridColumn::fieldIndex() const
{
    const DataSet* ds = m_model->dataSet();
    if (!ds) return -1;
    // Asked for every cell and summary: the name is looked up again only when the field list changed.
    if (ds->fieldsStamp() != m_fieldsStamp) {
        // A failed search is kept too: -1 stands until the field list's stamp changes.
        m_fieldIndex = ds->indexOf(m_field);
        m_fieldsStamp = ds->fieldsStamp();
    }
    return m_fieldIndex;
}

QString GridColumn::caption() const
{
    if (!m_caption.isEmpty()) return m_caption;
    const DataSet* ds = m_model->dataSet();
    const int f = fieldIndex();
    return (ds && f >= 0) ? ds->field(f).displayLabel() : m_field;
}

void GridColumn::setCaption(const QString& caption)
{
    m_caption = caption;
    emit changed(Change::Caption);
}

void GridColumn::setVisible(bool visible)
{
    if (m_visible == visible) return;
    m_visible = visible;
    emit changed(Change::Visibility);
}

void GridColumn::setDesignWidth(int pixels)
{
    // Clamped before the comparison: -5 becomes 0, and a column already at 0 emits nothing.
    pixels = std::max(0, pixels);
    if (m_designWidth == pixels) return;
    m_designWidth = pixels;
    emit changed(Change::Width);
}

void GridColumn::setWidth(int pixels)
{
    pixels = std::max(0, pixels);
    if (m_width == pixels) return;
    m_width = pixels;
    emit changed(Change::Width);
}

void GridColumn::setDisplayFormat(const QString& pattern)
{
    m_format = pattern;
    // Dropped before the signal, since a receiver that asks for texts at once would otherwise get
    // the old pattern.
    m_formatter.reset();
    emit changed(Change::Texts);
}

QString GridColumn::effectiveFormat() const
{
    if (!m_format.isEmpty()) return m_format;
    const DataSet* ds = m_model->dataSet();
    const int f = fieldIndex();
    return (ds && f >= 0) ? ds->field(f).displayFormat : QString();
}

void GridColumn::setLookup(DataSet* source, const QString& keyField, const QString& listField)
{
    // Without this the previous source would go on invalidating the table, and setting the same
    // source twice would connect it twice.
    for (const auto& c : m_lookupConnections)
        disconnect(c);
    m_lookupConnections.clear();
    m_lookup = source;
    m_lookupKey = keyField;
    m_lookupList = listField;
    m_editor = EditorKind::Lookup;
    invalidateLookup();
    if (source) {
        // A change to any source row discards the whole table, but it is rebuilt only when next
        // asked for, so a burst of changes costs no rebuild for each.
        auto inval = [this] { invalidateLookup(); };
        m_lookupConnections << connect(source, &DataSet::reset, this, inval)
                            << connect(source, &DataSet::rowInserted, this, inval)
                            << connect(source, &DataSet::rowRemoved, this, inval)
                            << connect(source, &DataSet::rowChanged, this, inval);
    }
}

void GridColumn::setPasswordStore(std::function<Value(const QString&)> store)
{
    m_passwordStore = std::move(store);
    m_editor = EditorKind::Password;
}

Value GridColumn::storedPassword(const QString& typed) const
{
    return m_passwordStore ? m_passwordStore(typed) : Value::fromText(typed);
}

void GridColumn::invalidateLookup()
{
    if (m_lookupCache) m_lookupCache->valid = false;
    emit changed(Change::Texts);
}

void GridColumn::buildLookup() const
{
    if (!m_lookupCache) m_lookupCache = std::make_unique<LookupCache>();
    LookupCache& c = *m_lookupCache;
    if (c.valid) return;
    c.names.clear();
    c.items.clear();
    // Set before the checks below, so a closed source or a missing field leaves an empty table
    // that is not retried for every cell, only after the next invalidation.
    c.valid = true;
    DataSet* src = m_lookup.data();
    if (!src || !src->isOpen()) return;
    const int kf = src->indexOf(m_lookupKey);
    const int lf = src->indexOf(m_lookupList);
    if (kf < 0 || lf < 0) return;
    for (int r = 0; r < src->rowCount(); ++r) {
        const Value k = src->cell(r, kf);
        if (k.isNull()) continue;
        const QString name = src->cell(r, lf).toString();
        // Keys meet as text, so the two fields may differ in type if their values print alike. For
        // a repeated key the last name wins here, while the list below keeps every row: 5 "A" and
        // 5 "B" show as "B".
        c.names.insert(k.toString(), name);
        c.items.append({k, name});
    }
}

// The reference is to the cached list itself, whose contents are replaced when the table is
// rebuilt after an invalidation.
const QList<QPair<Value, QString>>& GridColumn::lookupItems() const
{
    buildLookup();
    return m_lookupCache->items;
}

// Null for a null or unknown key. The pointer leads into the hash, so use it before the next
// rebuild.
const QString* GridColumn::lookupName(const Value& key) const
{
    buildLookup();
    if (key.isNull()) return nullptr;
    auto it = m_lookupCache->names.constFind(key.toString());
    return it == m_lookupCache->names.constEnd() ? nullptr : &*it;
}

void GridColumn::setDateGrouping(DateGroupMode mode)
{
    m_dateMode = mode;
    emit changed(Change::DateMode);
}

// The formatter may hold a copy of the field's own display format, and a change there does not
// reach it by itself. No signal is sent.
void GridColumn::resetFormatter()
{
    m_formatter.reset();
}

QString GridColumn::displayText(int record) const
{
    const DataSet* ds = m_model->dataSet();
    const int f = fieldIndex();
    if (!ds || f < 0 || record < 0 || record >= ds->rowCount()) return {};
    const Value v = ds->cell(record, f);
    if (v.isNull()) return {};
    switch (m_editor) {
    case EditorKind::Password:
        return QString(v.toString().size(), QLatin1Char('*'));
    case EditorKind::Lookup: {
        // A key the source does not have shows as an empty cell, not as the bare key.
        const QString* name = lookupName(v);
        return name ? *name : QString();
    }
    default:
        break;
    }
    if (!m_formatter) {
        m_formatter = std::make_unique<Formatter>();
        m_formatter->pattern = effectiveFormat();
        m_formatter->number = NumberPattern::parse(m_formatter->pattern);
        m_formatter->dateTime = DateTimePattern::parse(m_formatter->pattern);
        m_formatter->symbols = NumberSymbols::fromLocale(m_formatter->locale);
    }
    const Formatter& fm = *m_formatter;
    switch (v.type()) {
    case Value::Type::Int:
        // A pattern takes the integer through double, which is exact up to 2^53 in magnitude.
        return fm.number.isEmpty() ? QString::number(v.toInt())
                                   : fm.number.format(double(v.toInt()), fm.symbols);
    case Value::Type::Double:
        return fm.number.format(v.toDouble(), fm.symbols);
    case Value::Type::Decimal:
        // Units and scale are passed on as they are, 12.30 as 1230 and 2, so no binary rounding
        // comes in before the pattern is applied.
        return fm.number.formatDecimal(v.decimal().units, v.decimal().scale, fm.symbols);
    case Value::Type::Date:
        if (fm.dateTime.isEmpty()) return WorkshopFormat::date(v.toDate());
        // A date has no time of its own; any time parts in the pattern are written as midnight.
        return fm.dateTime.format(v.toDate(), QTime(0, 0), fm.locale);
    case Value::Type::Timestamp: {
        const QDateTime dt = v.toDateTime();
        // Without a pattern of its own a time stamp shows in the workshop's form, whatever the locale.
        if (fm.dateTime.isEmpty()) return WorkshopFormat::stamp(dt.date(), dt.time());
        return fm.dateTime.format(dt.date(), dt.time(), fm.locale);
    }
    default:
        return v.toString();
    }
}

} // namespace kel
