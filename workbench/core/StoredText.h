#pragma once
// The text of a stored value as the grid's filter compares it: the value itself, not its display pattern.
// Numbers in their plain default form (the workstation's decimal separator), date-times in the workshop's
// form "dd.MM.yyyy HH:mm" (the date alone at midnight), texts as they are.
// Written into a reused buffer so that a filter over many rows does not allocate per cell.
#include "data/core/DataSet.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <vector>

namespace kel
{

class StoredText
{
public:
    StoredText(const DataSet& ds, int field, const QLocale& locale = QLocale());

    // False for an empty value (null or empty text). Otherwise `out` views the text; it stays valid until
    // the next call.
    bool text(int row, QStringView& out);
    QString toString(int row); // empty for an empty value
    // False when no text of this column can contain every character of `literals`.
    bool mayContain(QStringView literals) const;

private:
    const ColumnStore& m_col;
    FieldKind m_kind;
    int m_scale;
    QChar m_decimal;
    QString m_decimalText;
    QLocale m_locale;
    QString m_buf;      // date-times and rare number forms
    char16_t m_num[48]; // numbers in their plain form
    QString m_charset;  // characters the texts may hold; empty: any
    QHash<qint64, QString> m_dates;
    std::vector<QString> m_times; // per minute of the day, filled on first use
    qint64 m_lastDay = -1;
    QString m_lastDate;
};

} // namespace kel
