#pragma once
// The number formats and cell styles (XF records) of an .xls workbook: each column's format for each kind of
// value, the cell XF of every style and format used, and the FONT, FORMAT, XF and STYLE records that hold
// them.
#include "export/core/XlsRecords.h"
#include "export/core/XlsWriter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace kel::xls
{

extern const QString kDefaultDateFormat;
extern const QString kDefaultDateTimeFormat;

class CellFormats
{
public:
    explicit CellFormats(const QList<XlsColumn>& columns);

    // The cell XF of a value of class `cls` in column `col` of a row of `style`; made on first use.
    uint16_t xf(Style style, ValueClass cls, int col)
    {
        uint16_t& x = m_xfCache[style][cls][size_t(col)];
        if (!x) x = makeXf(style, m_columnFormats[size_t(col)][cls]);
        return x;
    }

    // Appends the FONT, FORMAT, XF and STYLE records of the workbook globals.
    void write(Bytes& out) const;

private:
    int formatIndex(const QString& code);
    uint16_t makeXf(Style style, uint16_t format);

    QStringList m_customFormats;
    QHash<QString, int> m_formatIndex;
    struct XfSpec {
        uint16_t format;
        Style style;
    };
    std::vector<XfSpec> m_xfs; // cell XFs from index 16 on
    QHash<quint32, uint16_t> m_xfIndex;
    std::vector<std::array<uint16_t, ClassCount>> m_columnFormats;
    std::array<std::array<std::vector<uint16_t>, ClassCount>, StyleCount> m_xfCache;
};

} // namespace kel::xls
