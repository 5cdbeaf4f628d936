/*
 * Turns a grid layout into bytes and back. The fields go into a payload first, which is then
 * framed by mark, version and size in front and a checksum behind. Decoding checks that frame
 * before it reads a single field, then checks counts and ranges as they come and gives nullopt at
 * the first misfit. The order of the fields is the format, so both functions must change together,
 * with a new kVersion.
 */
#include "workbench/core/GridLayoutData.h"

#include <QDataStream>
#include <QIODevice>
#include <QSet>

namespace kel
{

namespace
{
const char kMark[4] = {'K', 'G', 'L', 'Y'};
constexpr quint16 kVersion = 1;
constexpr int kMaxItems = 100000;
constexpr int kMaxFormat = 255; // a display pattern longer than this is no pattern of ours

// A list of texts with its count checked first: the stream's own reader reserves room for whatever count
// it finds, so damaged bytes could ask for gigabytes before the first text is read.
bool readTexts(QDataStream& s, QStringList& out)
{
    // Reads the stream's own QStringList form, a quint32 count and then the texts, because
    // encodeLayout writes the list with the plain operator.
    quint32 n = 0;
    s >> n;
    if (s.status() != QDataStream::Ok || n > quint32(kMaxItems)) return false;
    for (quint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        QString t;
        s >> t;
        out.append(t);
    }
    return s.status() == QDataStream::Ok;
}
} // namespace

QByteArray encodeLayout(const GridLayoutData& l)
{
    // Built apart because its size and checksum stand outside it and are known only once it is
    // complete.
    QByteArray payload;
    {
        QDataStream s(&payload, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s << l.viewName << qint32(l.columns.size());
        for (const ColumnLayout& c : l.columns)
            s << c.name << c.visible << qint32(c.position) << qint32(c.width) << qint32(c.sortOrder)
              << qint32(c.sortIndex) << qint32(c.dateMode);
        s << l.groupColumns << qint32(l.summaries.size());
        for (const SummaryLayout& m : l.summaries)
            s << m.column << qint32(m.kind) << m.group << m.format;
        s << l.hasFilter;
        if (l.hasFilter) s << l.filter;
    }
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s.writeRawData(kMark, 4);
    s << kVersion << quint32(payload.size());
    s.writeRawData(payload.constData(), int(payload.size()));
    s << quint32(qChecksum(QByteArrayView(payload)));
    return out;
}

std::optional<GridLayoutData> decodeLayout(const QByteArray& bytes)
{
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    char mark[4] = {};
    if (s.readRawData(mark, 4) != 4 || memcmp(mark, kMark, 4) != 0) return std::nullopt;
    quint16 version = 0;
    quint32 size = 0;
    s >> version >> size;
    // The size is compared with the bytes at hand before the buffer is allocated, so a damaged
    // size of 3 GB is refused for a 2 KB layout.
    if (s.status() != QDataStream::Ok || version != kVersion || size > quint32(bytes.size()))
        return std::nullopt;
    QByteArray payload(qsizetype(size), Qt::Uninitialized);
    if (s.readRawData(payload.data(), int(size)) != int(size)) return std::nullopt;
    quint32 sum = 0;
    s >> sum;
    // Bytes left over after the checksum refuse the layout too, as bytes left in the payload do at
    // the end.
    if (s.status() != QDataStream::Ok || !s.atEnd() || sum != quint32(qChecksum(QByteArrayView(payload))))
        return std::nullopt;

    GridLayoutData l;
    QDataStream p(payload);
    p.setVersion(QDataStream::Qt_6_0);
    qint32 n = 0;
    p >> l.viewName >> n;
    if (p.status() != QDataStream::Ok || n < 0 || n > kMaxItems) return std::nullopt;
    for (qint32 i = 0; i < n && p.status() == QDataStream::Ok; ++i) {
        ColumnLayout c;
        qint32 pos = 0, width = 0, so = 0, si = 0, dm = 0;
        p >> c.name >> c.visible >> pos >> width >> so >> si >> dm;
        c.position = pos;
        c.width = width;
        c.sortOrder = so;
        c.sortIndex = si;
        c.dateMode = dm;
        // A value out of range refuses the whole layout rather than being clamped; a sort order of
        // -1 means no sorting and passes.
        if (width < 0 || width > 100000 || so < -1 || so > 1 || dm < 0 || dm > 6) return std::nullopt;
        l.columns.append(c);
    }
    // No more group levels than columns: a layout grouping by one column over and over is damaged.
    if (!readTexts(p, l.groupColumns) || l.groupColumns.size() > l.columns.size()) return std::nullopt;
    p >> n;
    if (p.status() != QDataStream::Ok || n < 0 || n > kMaxItems) return std::nullopt;
    // A column groups once: twice is a damaged layout.
    if (QSet<QString>(l.groupColumns.begin(), l.groupColumns.end()).size() != l.groupColumns.size())
        return std::nullopt;
    for (qint32 i = 0; i < n && p.status() == QDataStream::Ok; ++i) {
        SummaryLayout m;
        qint32 kind = 0;
        p >> m.column >> kind >> m.group >> m.format;
        if (kind < 0 || kind > 4 || m.format.size() > kMaxFormat) return std::nullopt;
        m.kind = kind;
        l.summaries.append(m);
    }
    p >> l.hasFilter;
    // The filter's reader reports bad counts through the stream's status, which the check below
    // picks up.
    if (l.hasFilter) p >> l.filter;
    if (p.status() != QDataStream::Ok || !p.atEnd()) return std::nullopt;
    return l;
}

} // namespace kel
