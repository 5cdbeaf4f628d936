#include "export/core/XlsCellFormats.h"

#include <algorithm>

namespace kel::xls
{

const QString kDefaultDateFormat = QStringLiteral("dd.mm.yyyy");
const QString kDefaultDateTimeFormat = QStringLiteral("dd.mm.yyyy hh:mm");

namespace
{

constexpr int kFirstCustomFormat = 164;
constexpr unsigned kBoldFont = 5; // font index 4 does not exist in BIFF: the fifth FONT record is index 5

// Colour indices of the default palette.
constexpr unsigned kSilver = 22;      // #C0C0C0
constexpr unsigned kTurquoise = 41;   // #CCFFFF
constexpr unsigned kLightYellow = 43; // #FFFF99
constexpr unsigned kBlack = 8;

int builtinFormat(const QString& code)
{
    static const QHash<QString, int> builtins = {
        {QStringLiteral("General"), 0}, {QStringLiteral("0"), 1},        {QStringLiteral("0.00"), 2},
        {QStringLiteral("#,##0"), 3},   {QStringLiteral("#,##0.00"), 4}, {QStringLiteral("0%"), 9},
        {QStringLiteral("0.00%"), 10},  {QStringLiteral("@"), 49},
    };
    return builtins.value(code, -1);
}

} // namespace

CellFormats::CellFormats(const QList<XlsColumn>& columns)
{
    m_formatIndex.reserve(16);
    const int n = std::min(int(columns.size()), XlsWriter::MaxColumns);
    m_columnFormats.resize(size_t(n));
    const uint16_t defaultDate = uint16_t(formatIndex(kDefaultDateFormat));
    const uint16_t defaultDateTime = uint16_t(formatIndex(kDefaultDateTimeFormat));
    for (int c = 0; c < n; ++c) {
        const XlsColumn& col = columns[c];
        const auto own = uint16_t(formatIndex(XlsWriter::formatCode(col)));
        const bool dated = col.kind == XlsColumnKind::Date || col.kind == XlsColumnKind::DateTime;
        // A number in a date column (a count in its footer) is a number: shown as a date it would read as
        // some day of 1900.
        m_columnFormats[size_t(c)] = {0, dated ? uint16_t(0) : own, dated ? own : defaultDate,
                                      dated ? own : defaultDateTime};
    }
    for (auto& byStyle : m_xfCache)
        for (auto& byClass : byStyle)
            byClass.assign(size_t(n), 0);
}

int CellFormats::formatIndex(const QString& code)
{
    const int builtin = builtinFormat(code);
    if (builtin >= 0) return builtin;
    auto it = m_formatIndex.constFind(code);
    if (it != m_formatIndex.cend()) return *it;
    const int index = kFirstCustomFormat + int(m_customFormats.size());
    m_customFormats.append(code);
    m_formatIndex.insert(code, index);
    return index;
}

uint16_t CellFormats::makeXf(Style style, uint16_t format)
{
    const quint32 key = (quint32(style) << 16) | format;
    auto it = m_xfIndex.constFind(key);
    if (it != m_xfIndex.cend()) return *it;
    const auto index = uint16_t(16 + m_xfs.size());
    m_xfs.push_back({format, style});
    m_xfIndex.insert(key, index);
    return index;
}

void CellFormats::write(Bytes& out) const
{
    // Fonts: four regular ones (Excel's built-in styles refer to 0..3), then the bold one (index 5).
    for (int i = 0; i < 5; ++i) {
        const QStringView face = u"Arial";
        uint8_t* p = out.record(rFont, unsigned(14 + unicodeStringSize(face, 1)));
        put16(p, 200);                    // 10 pt in twips
        put16(p + 2, i == 4 ? 1 : 0);     // bit 0 repeats "bold" for older readers
        put16(p + 4, 0x7FFF);             // automatic colour
        put16(p + 6, i == 4 ? 700 : 400); // weight
        put16(p + 8, 0);                  // no super/subscript
        put8(p + 10, 0);                  // no underline
        put8(p + 11, 2);                  // swiss family
        put8(p + 12, 0xEE);               // east-European character set
        put8(p + 13, 0);
        putUnicodeString(p + 14, face, 1);
    }

    for (qsizetype i = 0; i < m_customFormats.size(); ++i) {
        const QString& code = m_customFormats[i];
        uint8_t* p = out.record(rFormat, unsigned(2 + unicodeStringSize(code, 2)));
        put16(p, unsigned(kFirstCustomFormat + i));
        putUnicodeString(p + 2, code, 2);
    }

    // XF records: 15 style XFs (0 is the Normal style), the default cell XF 15, then the cell XFs.
    auto xf = [&out](unsigned font, unsigned format, bool style, unsigned usedFlags, uint32_t borders,
                     uint32_t borderColours, unsigned fill) {
        uint8_t* p = out.record(rXf, 20);
        put16(p, font);
        put16(p + 2, format);
        put16(p + 4, style ? 0xFFF5 : 0x0001); // locked; style XFs have no parent (0xFFF)
        put8(p + 6, 0x20);                     // general alignment, bottom
        put8(p + 7, 0);
        put8(p + 8, 0);
        put8(p + 9, usedFlags);
        put32(p + 10, borders);
        const uint32_t pattern = fill ? 1u : 0u;
        put32(p + 14, borderColours | (pattern << 26));
        put16(p + 18, fill ? (fill | (64u << 7)) : 0x20C0); // foreground | background 64
    };
    xf(0, 0, true, 0x00, 0, 0, 0);
    for (unsigned i = 1; i < 15; ++i)
        xf(i <= 2 ? 1 : i <= 4 ? 2 : 0, 0, true, 0xF4, 0, 0, 0);
    xf(0, 0, false, 0x00, 0, 0, 0);
    for (const XfSpec& xfSpec : m_xfs) {
        unsigned font = 0, fill = 0;
        uint32_t borders = 0, colours = 0;
        switch (xfSpec.style) {
        case Caption:
            font = kBoldFont;
            fill = kSilver;
            borders = 1u << 12; // thin line below
            colours = kBlack << 7;
            break;
        case Group:
            font = kBoldFont;
            fill = kTurquoise;
            break;
        case Footer:
            font = kBoldFont;
            fill = kLightYellow;
            borders = 1u << 8; // thin line above
            colours = kBlack;
            break;
        default:
            break;
        }
        unsigned used = 0;
        if (xfSpec.format) used |= 0x04;
        if (font) used |= 0x08;
        if (borders) used |= 0x20;
        if (fill) used |= 0x40;
        xf(font, xfSpec.format, false, used, borders, colours, fill);
    }
    {
        uint8_t* p = out.record(rStyle, 4);
        put16(p, 0x8000); // built-in style on XF 0
        put8(p + 2, 0);   // Normal
        put8(p + 3, 0xFF);
    }
}

} // namespace kel::xls
