// Stored grid layouts: any bytes decode to a layout or to nothing, never to a crash or a hang; a layout that
// decodes encodes and decodes to the same layout; a layout of sane values survives encode then decode.
#include "FuzzText.h"

#include "workbench/core/GridLayoutData.h"

#include <QDataStream>
#include <QIODevice>

using namespace kel;

namespace
{

const QString kNames = QStringLiteral("ABCabc_%#.0");

QString describe(const GridLayoutData& l)
{
    return QStringLiteral("view %1, %2 columns, %3 group levels, %4 summaries, filter %5")
        .arg(fuzz::show(l.viewName))
        .arg(l.columns.size())
        .arg(l.groupColumns.size())
        .arg(l.summaries.size())
        .arg(l.hasFilter);
}

void roundTrip(const GridLayoutData& l)
{
    const QByteArray bytes = encodeLayout(l);
    const std::optional<GridLayoutData> back = decodeLayout(bytes);
    if (!back) fuzz::mismatch("a written layout is refused", describe(l));
    if (!(*back == l)) fuzz::mismatch("a written layout reads back different", describe(l));
    if (encodeLayout(*back) != bytes) fuzz::mismatch("re-encoding changes the bytes", describe(l));
}

// Payload bytes wrapped in the mark, version, size and checksum, so that the fuzzer gets past them.
QByteArray wrap(const QByteArray& payload)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s.writeRawData("KGLY", 4);
    s << quint16(1) << quint32(payload.size());
    s.writeRawData(payload.constData(), int(payload.size()));
    s << quint32(qChecksum(QByteArrayView(payload)));
    return out;
}

GridLayoutData generate(FuzzedDataProvider& in)
{
    GridLayoutData l;
    l.viewName = fuzz::text(in, 12, kNames);
    const int columns = in.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < columns; ++i) {
        ColumnLayout c;
        c.name = fuzz::text(in, 12, kNames);
        c.visible = in.ConsumeBool();
        c.position = in.ConsumeIntegral<int>();
        c.width = in.ConsumeIntegralInRange(0, 100000);
        c.sortOrder = in.ConsumeIntegralInRange(-1, 1);
        c.sortIndex = in.ConsumeIntegral<int>();
        c.dateMode = in.ConsumeIntegralInRange(0, 6);
        l.columns.append(c);
    }
    const int groups = columns ? in.ConsumeIntegralInRange(0, columns) : 0;
    // A column groups once (a layout that groups by one twice is refused as damaged).
    for (int i = 0; i < groups; ++i) {
        const QString name = l.columns[in.ConsumeIntegralInRange(0, columns - 1)].name;
        if (!l.groupColumns.contains(name)) l.groupColumns.append(name);
    }
    const int summaries = in.ConsumeIntegralInRange(0, 20);
    for (int i = 0; i < summaries; ++i)
        l.summaries.append(SummaryLayout{fuzz::text(in, 12, kNames), in.ConsumeIntegralInRange(0, 4),
                                         in.ConsumeBool(), fuzz::text(in, 30, QStringLiteral("#0,.;'\" -"))});
    l.hasFilter = in.ConsumeBool();
    if (l.hasFilter) {
        l.filter.active = in.ConsumeBool();
        const int n = in.ConsumeIntegralInRange(0, 5);
        for (int i = 0; i < n; ++i) {
            FilterGroup g;
            g.join = in.ConsumeBool() ? FilterGroup::Join::Or : FilterGroup::Join::And;
            g.fromFilterRow = in.ConsumeBool();
            const int m = in.ConsumeIntegralInRange(0, 5);
            for (int k = 0; k < m; ++k)
                g.conditions.append(FilterCondition{fuzz::text(in, 12, kNames), fuzz::text(in, 40, kNames),
                                                    fuzz::text(in, 40, kNames)});
            l.filter.groups.append(g);
        }
    }
    return l;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    std::optional<GridLayoutData> decoded;
    switch (data[0] % 3) {
    case 0: // the stored bytes as they are
        decoded = decodeLayout(rest);
        break;
    case 1: // a well-formed frame around any payload
        decoded = decodeLayout(wrap(rest));
        break;
    default: { // a layout of sane values
        FuzzedDataProvider in(data + 1, size - 1);
        roundTrip(generate(in));
        return 0;
    }
    }
    if (std::getenv("FUZZ_VERBOSE"))
        std::fprintf(stderr, "%s\n", decoded ? qPrintable(describe(*decoded)) : "refused");
    if (decoded) {
        // What a workstation would get from a layout it accepted: no more group levels than columns.
        if (decoded->groupColumns.size() > decoded->columns.size())
            fuzz::mismatch("more group levels than columns accepted", describe(*decoded));
        roundTrip(*decoded);
    }
    return 0;
}
