#include "export/core/XlsWriter.h"

#include "export/core/XlsBytes.h"
#include "export/core/XlsCellFormats.h"
#include "export/core/XlsCompoundFile.h"
#include "export/core/XlsRecords.h"
#include "export/core/XlsStringTable.h"
#include "export/core/XlsWorksheet.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace kel
{

using namespace xls;

namespace
{

constexpr size_t kMinWorkbookStream = 4096; // keeps the workbook out of the container's mini stream

// Julian day of 1899-12-30, day 0 of Excel's 1900 date system for dates from 1900-03-01 on.
constexpr qint64 kSerialEpochJd = 2415019;
constexpr qint64 kFirstJd = 2415021;     // 1900-01-01, serial 1
constexpr qint64 kMarch1900Jd = 2415080; // 1900-03-01, serial 61 (Excel counts a 29 February 1900)
constexpr qint64 kLastJd = 5373484;      // 9999-12-31
constexpr qint64 kMsPerDay = 86400000;

double serialOfDay(qint64 jd)
{
    if (jd < kFirstJd || jd > kLastJd) return std::nan("");
    return double(jd >= kMarch1900Jd ? jd - kSerialEpochJd : jd - kSerialEpochJd - 1);
}

// Excel refuses a sheet name that begins or ends with an apostrophe; blanks around it are dropped too, until
// neither is left (" 'a' " gives "a").
QString trimSheetName(QString s)
{
    for (qsizetype before = -1; before != s.size();) {
        before = s.size();
        s = s.trimmed();
        while (s.startsWith(u'\''))
            s.remove(0, 1);
        while (s.endsWith(u'\''))
            s.chop(1);
    }
    return s;
}

QString cleanSheetName(const QString& name)
{
    QString s;
    s.reserve(name.size());
    for (QChar c : name) {
        if (c.unicode() < 0x20) continue;
        s += QStringLiteral(":\\/?*[]").contains(c) ? QChar(u'_') : c;
    }
    s = trimSheetName(s);
    if (s.isEmpty()) s = QStringLiteral("Sheet1");
    if (s.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0) s += u'_'; // reserved by Excel
    return s;
}

// Cuts text to at most `limit` UTF-16 units without splitting a surrogate pair.
QStringView cutAt(QStringView s, qsizetype limit)
{
    if (s.size() <= limit) return s;
    if (limit > 0 && s.at(limit - 1).isHighSurrogate()) --limit;
    return s.first(limit);
}

// How wide a text shows in Arial 10, in widths of a digit (7 pixels): narrow letters and marks less, capitals
// and the broad letters more.
double textWidth(QStringView s)
{
    double w = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (QStringView(u"iljI!|.,:;'`").contains(c))
            w += 0.45;
        else if (QStringView(u"ftr ()[]-/").contains(c))
            w += 0.6;
        else if (QStringView(u"mwMW@%").contains(c))
            w += 1.5;
        else if (c.isUpper())
            w += 1.25;
        else if (c.isLowSurrogate())
            continue;
        else
            w += u < 0x80 || c.isLetterOrNumber() ? 1.0 : 1.2;
    }
    return w;
}

// The first section of a format code (the one positive numbers and dates are shown with), or the second
// (negative numbers) when asked and there is one.
QStringView section(QStringView code, bool negative)
{
    qsizetype start = 0;
    bool quoted = false;
    int index = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') quoted = !quoted;
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u';' && !quoted) {
            if (index == (negative ? 1 : 0)) return code.mid(start, i - start);
            ++index;
            start = i + 1;
        }
    }
    // No second section: negative numbers take the first one (which is then the whole code).
    return index == (negative ? 1 : 0) ? code.mid(start) : code;
}

// What a date format shows, in digit widths: its letters stand for as many digits, AM/PM for two letters,
// quoted text and escaped characters for themselves.
double dateWidth(QStringView code)
{
    QString shown;
    const QStringView s = section(code, false);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'\\' && i + 1 < s.size()) {
            shown += s.at(++i);
        } else if (c == u'"') {
            const qsizetype end = s.indexOf(u'"', i + 1);
            shown += s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1);
            i = end < 0 ? s.size() : end;
        } else if (s.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            shown += QStringLiteral("AM");
            i += 4;
        } else if (c == u'[' || c == u']') {
            continue;
        } else {
            shown += c.isLetter() ? QChar(u'0') : c;
        }
    }
    return textWidth(shown);
}

// What a number format shows for `v`, in digit widths: the integer digits with their thousands separators,
// the format's decimals, a minus and the format's own characters.
double numberWidth(double v, QStringView code)
{
    if (!std::isfinite(v)) return 6; // #NUM!
    const QStringView s = section(code, v < 0);
    const bool general = s.isEmpty() || s.compare(u"General", Qt::CaseInsensitive) == 0;
    if (general) {
        // Excel's General shows at most 11 characters, in scientific form beyond.
        const QString t = QString::number(v, 'g', 10);
        return textWidth(QStringView(t).first(std::min<qsizetype>(t.size(), 11)));
    }
    int decimals = 0;
    bool grouped = false;
    bool afterPoint = false;
    double literal = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted) {
            literal += textWidth(QStringView(&c, 1));
        } else if (c == u'.') {
            afterPoint = true;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            if (afterPoint) ++decimals;
        } else if (c == u',') {
            grouped = true;
        } else if (c == u'\\' && i + 1 < s.size()) {
            literal += textWidth(s.mid(++i, 1));
        } else if (c != u'_' && c != u'*') {
            literal += c == u'-' || c == u'(' || c == u')' ? 0.6 : textWidth(QStringView(&c, 1));
        }
    }
    const double magnitude = std::fabs(v) * std::pow(10.0, decimals);
    const double whole = std::floor(std::round(magnitude) / std::pow(10.0, decimals));
    const int digits = whole < 1 ? 1 : int(std::floor(std::log10(whole))) + 1;
    double w = digits + (grouped ? 0.45 * ((digits - 1) / 3) : 0) + (decimals > 0 ? 0.45 + decimals : 0);
    // A negative number without a section of its own shows the minus itself.
    if (v < 0 && section(code, true) == section(code, false)) w += 0.6;
    return w + literal;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

// The row sink's state: which sheet and cell the next value goes to, the shared strings, the formats.
// The cell records themselves are the worksheets' job, the file around them the compound file's.
class XlsWriter::Impl
{
public:
    Impl(QList<XlsColumn> columns, const QString& sheetName);

    bool open(const QString& path);
    bool finish();
    void cancel();

    void beginRow(Style style);
    void endRow();

    void text(QStringView s);
    void number(double v, ValueClass cls = NumberValue);
    void noteNumber(double v, ValueClass cls);
    void empty()
    {
        if (cellOk()) {
            if (m_style != Plain) m_sheet->blank(m_col, xfFor(TextValue));
            ++m_col;
        }
    }
    void dateTime(qint64 jd, qint64 msInDay, bool withTime);

    bool cellOk() const { return m_inRow && m_col < m_ncols; }
    void skip()
    {
        if (m_inRow) ++m_col;
    }
    uint16_t xfFor(ValueClass cls) { return m_formats.xf(Style(m_style), cls, m_col); }

    // --- state ---
    QList<XlsColumn> m_columns;
    int m_ncols = 0;
    QString m_baseName;
    QString m_path;
    QString m_error;
    std::unique_ptr<QSaveFile> m_file;
    bool m_open = false;
    qint64 m_rowCount = 0;
    int m_cut = 0;
    int m_sheetCount = 0;

    CellFormats m_formats;

    // Shared strings.
    StringTable m_strings;
    uint32_t m_stringRefs = 0;
    std::vector<uint32_t> m_lastString; // per column: index + 1 of the last text, for repeated texts

    std::vector<std::unique_ptr<Worksheet>> m_sheets;
    Worksheet* m_sheet = nullptr;
    void newSheet();
    void flushBlock();

    // What each column has shown so far, for its width: the widest text, the largest and smallest number
    // and the widest General number, whether it holds dates.
    struct Fit {
        QString code;         // the column's format code
        bool dated = false;   // a date column (its plain numbers show as General)
        bool general = false; // its numbers show as General
        double text = 0;      // the widest text and General number
        double max = 0;       // the largest and smallest formatted number
        double min = 0;
        bool numbers = false;
        bool bold = false;  // a formatted number stood in a bold row
        bool dates = false; // a day, or a day and time
        bool dateTimes = false;
    };
    std::vector<Fit> m_fit;
    double boldFactor() const { return m_style == Plain ? 1.0 : 1.1; }
    // The widths of the columns, in 1/256 of a digit: the grid's width, widened to the caption and the
    // widest value the column shows (group captions run over the columns beside them and count not).
    std::vector<int> columnWidths() const;

    // The row being written.
    bool m_inRow = false;
    int m_style = Plain;
    int m_col = 0;

    // The workbook globals: everything before the first sheet's BOF.
    void buildGlobals(Bytes& out, std::vector<size_t>& sheetPositionFields) const;
    void fail(const QString& message)
    {
        if (m_error.isEmpty()) m_error = message;
    }
};

XlsWriter::Impl::Impl(QList<XlsColumn> columns, const QString& sheetName)
    : m_columns(std::move(columns)), m_ncols(int(m_columns.size())), m_baseName(cleanSheetName(sheetName)),
      m_formats(m_columns)
{
    m_lastString.assign(size_t(std::min(m_ncols, XlsWriter::MaxColumns)), 0);
    m_fit.assign(size_t(std::min(m_ncols, XlsWriter::MaxColumns)), Fit());
    for (size_t c = 0; c < m_fit.size(); ++c) {
        const XlsColumn& col = m_columns[int(c)];
        Fit& f = m_fit[c];
        f.code = XlsWriter::formatCode(col);
        f.dated = col.kind == XlsColumnKind::Date || col.kind == XlsColumnKind::DateTime;
        f.general = f.dated || f.code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
    }
}

std::vector<int> XlsWriter::Impl::columnWidths() const
{
    std::vector<int> units(m_fit.size());
    for (size_t c = 0; c < m_fit.size(); ++c) {
        const Fit& f = m_fit[c];
        double chars = f.text;
        if (f.numbers)
            chars = std::max(chars, std::max(numberWidth(f.max, f.code), numberWidth(f.min, f.code)) *
                                        (f.bold ? 1.1 : 1.0));
        // Days in a date column take its format, elsewhere the default ones.
        if (f.dates)
            chars =
                std::max(chars, dateWidth(f.dated ? QStringView(f.code) : QStringView(kDefaultDateFormat)));
        if (f.dateTimes)
            chars = std::max(chars,
                             dateWidth(f.dated ? QStringView(f.code) : QStringView(kDefaultDateTimeFormat)));
        // A digit's width of room: Excel's cell padding and a little air.
        const int fitted = chars > 0 ? int(std::ceil((chars + 1) * 256)) : 0;
        const int grid = m_columns[int(c)].widthPixels > 0
                             ? XlsWriter::columnWidthUnits(m_columns[int(c)].widthPixels)
                             : 0;
        const int w = std::max(fitted, grid);
        units[c] = w > 0 ? std::min(w, 255 * 256) : XlsWriter::columnWidthUnits(0);
    }
    return units;
}

bool XlsWriter::Impl::open(const QString& path)
{
    m_path = path;
    if (m_ncols > XlsWriter::MaxColumns) {
        fail(QStringLiteral("The table has %1 columns; an Excel 97-2003 sheet holds at most %2.")
                 .arg(m_ncols)
                 .arg(XlsWriter::MaxColumns));
        return false;
    }
    for (int c = 0; c < m_ncols; ++c) {
        const QString code = XlsWriter::formatCode(m_columns[c]);
        if (code.size() > XlsWriter::MaxFormat) {
            fail(
                QStringLiteral("The number format of column %1 is longer than the %2 characters Excel takes.")
                    .arg(c + 1)
                    .arg(XlsWriter::MaxFormat));
            return false;
        }
        // Half of a surrogate pair alone makes the FORMAT record unreadable to other programs.
        if (!QStringView(code).isValidUtf16()) {
            fail(QStringLiteral("The number format of column %1 holds a broken character.").arg(c + 1));
            return false;
        }
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        fail(QStringLiteral("Cannot write %1: it is a folder.").arg(path));
        return false;
    }
    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("Cannot create %1: %2").arg(path, m_file->errorString()));
        m_file.reset();
        return false;
    }
    m_open = true;
    newSheet();
    return true;
}

void XlsWriter::Impl::newSheet()
{
    if (m_sheet) flushBlock();
    m_sheets.push_back(
        std::make_unique<Worksheet>(XlsWriter::sheetName(m_baseName, int(m_sheets.size()) + 1)));
    m_sheet = m_sheets.back().get();
    m_sheetCount = int(m_sheets.size());
    // Every sheet starts with the bold caption row.
    beginRow(Caption);
    for (const XlsColumn& c : m_columns)
        text(c.caption);
    endRow();
}

void XlsWriter::Impl::beginRow(Style style)
{
    if (!m_open) return;
    if (m_inRow) endRow();
    if (m_sheet->rows() >= uint32_t(XlsWriter::MaxRows)) newSheet();
    m_inRow = true;
    m_style = style;
    m_col = 0;
    m_sheet->beginRow();
}

void XlsWriter::Impl::endRow()
{
    if (!m_inRow) return;
    if (m_style != Plain) {
        // Bands reach across the whole table.
        while (m_col < m_ncols)
            empty();
    }
    m_inRow = false;
    m_sheet->endRow();
}

void XlsWriter::Impl::flushBlock()
{
    if (m_inRow) endRow();
    m_sheet->flushBlock();
}

void XlsWriter::Impl::text(QStringView s)
{
    if (!cellOk()) {
        skip();
        return;
    }
    if (s.isEmpty()) {
        empty();
        return;
    }
    QString cut;
    if (s.size() > XlsWriter::MaxCellText) {
        cut = cutAt(s, XlsWriter::MaxCellText - 1).toString() + QChar(0x2026);
        s = cut;
        ++m_cut;
    }
    const auto* chars = reinterpret_cast<const char16_t*>(s.utf16());
    const auto n = uint32_t(s.size());
    uint32_t& last = m_lastString[size_t(m_col)];
    uint32_t index;
    if (last && m_strings.equals(last - 1, chars, n)) {
        index = last - 1;
    } else {
        index = m_strings.add(chars, n);
        last = index + 1;
        if (m_style != Group) {
            Fit& f = m_fit[size_t(m_col)];
            f.text = std::max(f.text, textWidth(s.first(std::min<qsizetype>(s.size(), 300))) * boldFactor());
        }
    }
    ++m_stringRefs;
    m_sheet->label(m_col, xfFor(TextValue), index);
    ++m_col;
}

void XlsWriter::Impl::number(double v, ValueClass cls)
{
    if (!cellOk()) {
        skip();
        return;
    }
    noteNumber(v, cls);
    m_sheet->number(m_col, xfFor(cls), v);
    ++m_col;
}

void XlsWriter::Impl::noteNumber(double v, ValueClass cls)
{
    Fit& f = m_fit[size_t(m_col)];
    if (cls == DateValue) {
        f.dates = true;
    } else if (cls == DateTimeValue) {
        f.dateTimes = true;
    } else if (f.general) {
        f.text = std::max(f.text, numberWidth(v, u"General") * boldFactor());
    } else {
        if (!f.numbers || v > f.max) f.max = v;
        if (!f.numbers || v < f.min) f.min = v;
        f.numbers = true;
        f.bold = f.bold || m_style != Plain;
    }
}

void XlsWriter::Impl::dateTime(qint64 jd, qint64 msInDay, bool withTime)
{
    if (!cellOk()) {
        skip();
        return;
    }
    const double day = serialOfDay(jd);
    if (std::isnan(day)) {
        // Excel has no serial for this day: show it as text instead of losing it.
        QString s = QDate::fromJulianDay(jd).toString(QStringLiteral("dd.MM.yyyy"));
        if (withTime) s += QTime::fromMSecsSinceStartOfDay(int(msInDay)).toString(QStringLiteral(" HH:mm"));
        text(s);
        return;
    }
    number(withTime ? day + double(msInDay) / double(kMsPerDay) : day, withTime ? DateTimeValue : DateValue);
}

void XlsWriter::Impl::cancel()
{
    if (m_file) m_file->cancelWriting();
    m_file.reset();
    m_open = false;
    m_inRow = false;
    m_sheets.clear();
    m_sheet = nullptr;
}

bool XlsWriter::Impl::finish()
{
    if (!m_open) {
        fail(QStringLiteral("The workbook %1 was not opened.").arg(m_path));
        cancel();
        return false;
    }
    flushBlock();

    Bytes globals;
    std::vector<size_t> sheetPositionFields;
    buildGlobals(globals, sheetPositionFields);

    std::vector<Bytes> heads(m_sheets.size());
    std::vector<Bytes> tails(m_sheets.size());
    size_t position = globals.size();
    const std::vector<int> widths = columnWidths();
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        put32(globals.data() + sheetPositionFields[i], uint32_t(position));
        m_sheets[i]->writeHead(heads[i], position, widths);
        Worksheet::writeTail(tails[i], i == 0);
        position += heads[i].size() + m_sheets[i]->cells().size() + tails[i].size();
    }
    StreamParts parts;
    parts.emplace_back(globals.data(), globals.size());
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        parts.emplace_back(heads[i].data(), heads[i].size());
        parts.emplace_back(m_sheets[i]->cells().data(), m_sheets[i]->cells().size());
        parts.emplace_back(tails[i].data(), tails[i].size());
    }
    static const std::array<uint8_t, kMinWorkbookStream> zeros{};
    if (position < kMinWorkbookStream) {
        parts.emplace_back(zeros.data(), kMinWorkbookStream - position);
        position = kMinWorkbookStream;
    }
    const QString written = writeCompoundFile(m_file->handle(), m_path, parts);
    if (!written.isEmpty()) fail(written);
    const bool ok = written.isEmpty();
    if (ok && !m_file->commit())
        fail(QStringLiteral("Cannot write %1: %2").arg(m_path, m_file->errorString()));
    const bool done = ok && m_error.isEmpty();
    if (done) {
        m_file.reset();
        m_open = false;
        m_sheets.clear();
        m_sheet = nullptr;
    } else {
        cancel();
    }
    return done;
}

void XlsWriter::Impl::buildGlobals(Bytes& out, std::vector<size_t>& sheetPositionFields) const
{
    out.reserve(16384);
    putBof(out, 0x0005);
    putSimple(out, rInterfaceHdr, 0x04B0);
    putSimple(out, rMms, 0);
    out.record(rInterfaceEnd, 0);
    {
        // The user name field is padded with spaces to 112 bytes.
        uint8_t* p = out.record(rWriteAccess, 112);
        std::memset(p, ' ', 112);
        putUnicodeString(p, u"Kelmora", 2);
    }
    putSimple(out, rCodePage, 0x04B0); // UTF-16
    putSimple(out, rDsf, 0);
    {
        uint8_t* p = out.record(rRRTabId, unsigned(2 * m_sheets.size()));
        for (size_t i = 0; i < m_sheets.size(); ++i)
            put16(p + 2 * i, unsigned(i + 1));
    }
    putSimple(out, rWinProtect, 0);
    putSimple(out, rProtect, 0);
    putSimple(out, rPassword, 0);
    putSimple(out, rProt4Rev, 0);
    putSimple(out, rProt4RevPass, 0);
    {
        uint8_t* p = out.record(rWindow1, 18);
        put16(p, 0x0168);      // left, in twips
        put16(p + 2, 0x001E);  // top
        put16(p + 4, 0x4000);  // width
        put16(p + 6, 0x2400);  // height
        put16(p + 8, 0x0038);  // scroll bars and sheet tabs shown
        put16(p + 10, 0);      // active sheet
        put16(p + 12, 0);      // first visible tab
        put16(p + 14, 1);      // selected sheets
        put16(p + 16, 0x0258); // tab bar width ratio
    }
    putSimple(out, rBackup, 0);
    putSimple(out, rHideObj, 0);
    putSimple(out, rDate1904, 0);
    putSimple(out, rCalcPrecision, 1);
    putSimple(out, rRefreshAll, 0);
    putSimple(out, rBookBool, 0);

    m_formats.write(out);

    sheetPositionFields.clear();
    for (const auto& sheet : m_sheets) {
        uint8_t* p = out.record(rBoundSheet, unsigned(6 + unicodeStringSize(sheet->name(), 1)));
        sheetPositionFields.push_back(size_t(p - out.data()));
        put32(p, 0);    // stream position of the sheet's BOF, filled in later
        put8(p + 4, 0); // visible
        put8(p + 5, 0); // worksheet
        putUnicodeString(p + 6, sheet->name(), 1);
    }
    {
        uint8_t* p = out.record(rCountry, 4);
        put16(p, 1);
        put16(p + 2, 381);
    }
    m_strings.write(out, m_stringRefs);
    out.record(rEof, 0);
}

// ---------------------------------------------------------------------------------------------------------

XlsWriter::XlsWriter(QList<XlsColumn> columns, const QString& sheetName)
    : d(std::make_unique<Impl>(std::move(columns), sheetName))
{
}

XlsWriter::~XlsWriter()
{
    if (d->m_open) d->cancel();
}

bool XlsWriter::open(const QString& path)
{
    // Every file starts from a clean state: no strings, styles or rows of an earlier one.
    if (d->m_open) d->cancel();
    d = std::make_unique<Impl>(std::move(d->m_columns), d->m_baseName);
    return d->open(path);
}

bool XlsWriter::isOpen() const
{
    return d->m_open;
}

void XlsWriter::beginRow(XlsRowKind kind)
{
    if (!d->m_open) return;
    d->beginRow(kind == XlsRowKind::Group ? Group : kind == XlsRowKind::Footer ? Footer : Plain);
    ++d->m_rowCount;
}

void XlsWriter::addEmpty()
{
    d->empty();
}
void XlsWriter::addText(QStringView text)
{
    d->text(text);
}
void XlsWriter::addNumber(double value)
{
    d->number(value);
}

void XlsWriter::addInteger(qint64 value)
{
    if (value >= -536870912 && value <= 536870911 && d->cellOk()) {
        // Small integers go straight into RK form.
        d->noteNumber(double(value), NumberValue);
        d->m_sheet->rk(d->m_col, d->xfFor(NumberValue), (uint32_t(int32_t(value)) << 2) | 2);
        ++d->m_col;
        return;
    }
    d->number(double(value));
}

void XlsWriter::addDecimal(qint64 units, int scale)
{
    if (scale <= 0) {
        addInteger(scale == 0 ? units : units * qint64(std::pow(10, -scale)));
        return;
    }
    // Powers of ten up to 1e22 are exact doubles: the same quotient as pow() gives, without its cost.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double divisor = scale < int(std::size(kPow10)) ? kPow10[scale] : std::pow(10.0, scale);
    d->number(double(units) / divisor);
}

void XlsWriter::addDate(QDate date)
{
    if (!date.isValid()) {
        d->empty();
        return;
    }
    d->dateTime(date.toJulianDay(), 0, false);
}

void XlsWriter::addDateTime(QDate date, QTime time)
{
    if (!date.isValid()) {
        d->empty();
        return;
    }
    d->dateTime(date.toJulianDay(), time.isValid() ? time.msecsSinceStartOfDay() : 0, true);
}

void XlsWriter::addDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid()) {
        d->empty();
        return;
    }
    addDateTime(dateTime.date(), dateTime.time());
}

void XlsWriter::addWallTime(qint64 ms, bool withTime)
{
    qint64 jd = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --jd;
    }
    d->dateTime(jd, rest, withTime);
}

void XlsWriter::addValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        d->empty();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        d->text(*static_cast<const QString*>(value.constData()));
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        addInteger(value.toLongLong());
        break;
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        if (v <= qulonglong(std::numeric_limits<qint64>::max()))
            addInteger(qint64(v));
        else
            d->number(double(v));
        break;
    }
    case QMetaType::Bool:
        addInteger(value.toBool() ? 1 : 0);
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        d->number(value.toDouble());
        break;
    case QMetaType::QDate:
        addDate(value.toDate());
        break;
    case QMetaType::QDateTime:
        addDateTime(value.toDateTime());
        break;
    default:
        d->text(value.toString());
        break;
    }
}

void XlsWriter::endRow()
{
    d->endRow();
}

void XlsWriter::addRow(XlsRowKind kind, const QVariantList& cells)
{
    beginRow(kind);
    for (const QVariant& v : cells)
        addValue(v);
    endRow();
}

bool XlsWriter::finish()
{
    return d->finish();
}

void XlsWriter::cancel()
{
    d->cancel();
}

QString XlsWriter::errorString() const
{
    return d->m_error;
}
int XlsWriter::sheetCount() const
{
    return d->m_sheetCount;
}
qint64 XlsWriter::rowCount() const
{
    return d->m_rowCount;
}
int XlsWriter::cutCells() const
{
    return d->m_cut;
}

double XlsWriter::excelSerial(QDate date, QTime time)
{
    if (!date.isValid()) return std::nan("");
    const double day = serialOfDay(date.toJulianDay());
    return time.isValid() ? day + double(time.msecsSinceStartOfDay()) / double(kMsPerDay) : day;
}

QString XlsWriter::sheetName(const QString& name, int number)
{
    const QString base = cleanSheetName(name);
    // The cut may leave an apostrophe or a blank at the end.
    if (number <= 1) return trimSheetName(cutAt(base, MaxSheetName).toString());
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    return trimSheetName(cutAt(base, MaxSheetName - suffix.size()).toString()) + suffix;
}

QString XlsWriter::formatCode(const XlsColumn& column)
{
    if (!column.format.isEmpty()) return column.format;
    switch (column.kind) {
    case XlsColumnKind::Text:
        return QStringLiteral("General");
    case XlsColumnKind::Integer:
        return QStringLiteral("0");
    case XlsColumnKind::Number:
        if (column.decimals < 0) return QStringLiteral("General");
        if (column.decimals == 0) return QStringLiteral("#,##0");
        return QStringLiteral("#,##0.") + QString(std::min(column.decimals, 30), u'0');
    case XlsColumnKind::Date:
        return kDefaultDateFormat;
    case XlsColumnKind::DateTime:
        return kDefaultDateTimeFormat;
    }
    return QStringLiteral("General");
}

QString XlsWriter::formatFromPattern(const QString& pattern)
{
    if (pattern.isEmpty()) return QStringLiteral("General");
    QStringList sections = pattern.split(u';');
    for (qsizetype i = 0; i < sections.size(); ++i) {
        QString& s = sections[i];
        // A zero section made only of optional digits shows zero as nothing.
        if (i == 2) {
            bool onlyOptional = true;
            for (QChar c : s)
                if (c != u'#' && c != u',' && c != u'.') onlyOptional = false;
            if (onlyOptional) s.clear();
        }
        s.replace(QLatin1String("AMPM"), QLatin1String("AM/PM"), Qt::CaseInsensitive);
        s.replace(QLatin1String("nn"), QLatin1String("mm"), Qt::CaseInsensitive);
    }
    return sections.join(u';');
}

int XlsWriter::columnWidthUnits(int pixels)
{
    // Arial 10 has 7-pixel digits; the width unit is 1/256 of a digit, cell padding included.
    if (pixels <= 0) return 2340; // Excel's default of 64 pixels
    return std::clamp(int(std::lround(pixels * 256.0 / 7.0)), 256, 255 * 256);
}

bool writeXlsFile(const QString& path, const QList<XlsColumn>& columns, const QString& sheetName,
                  const std::function<void(XlsWriter&)>& rows, QString* error)
{
    XlsWriter writer(columns, sheetName);
    bool ok = writer.open(path);
    if (ok) {
        if (rows) rows(writer);
        ok = writer.finish();
    }
    if (!ok && error) *error = writer.errorString();
    return ok;
}

} // namespace kel
