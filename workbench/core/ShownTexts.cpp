#include "workbench/core/ShownTexts.h"

#include "data/core/DataSet.h"
#include "workbench/core/GridColumn.h"
#include "workbench/core/GridModel.h"

#include <QHash>
#include <bit>

namespace kel
{

ShownTexts::ShownTexts(const GridColumn& column) : m_chars(0x10000, false)
{
    const DataSet* ds = column.model()->dataSet();
    const int f = column.fieldIndex();
    const int n = ds && ds->isOpen() ? ds->rowCount() : 0;
    m_offsets.assign(size_t(n) + 1, 0);
    const bool shown =
        f >= 0 && column.editor() != EditorKind::CheckBox && column.editor() != EditorKind::Password;
    if (!shown || n == 0) return;
    const ColumnStore& store = ds->column(f);
    // Numbers, dates and lookup keys repeat a lot: each distinct stored value is formatted once.
    const bool byValue = store.kind() != FieldKind::Text;
    QHash<qint64, QString> made;
    qint64 lastKey = 0;
    QString last;
    bool haveLast = false;
    for (int r = 0; r < n; ++r) {
        if (byValue && !store.isNull(r)) {
            const qint64 key = store.kind() == FieldKind::Double ? std::bit_cast<qint64>(store.rawDouble(r))
                                                                 : store.rawInt(r);
            if (!haveLast || key != lastKey) {
                auto it = made.constFind(key);
                if (it == made.constEnd()) it = made.insert(key, column.displayText(r));
                last = *it;
                lastKey = key;
                haveLast = true;
            }
            m_text.append(last);
        } else if (!store.isNull(r)) {
            m_text.append(column.displayText(r));
        }
        m_offsets[size_t(r) + 1] = qint32(m_text.size());
    }
    m_text.squeeze();
    for (QChar c : std::as_const(m_text))
        m_chars[c.toCaseFolded().unicode()] = true;
}

QStringView ShownTexts::text(int record) const
{
    if (record < 0 || record + 1 >= int(m_offsets.size())) return {};
    const qint32 b = m_offsets[size_t(record)], e = m_offsets[size_t(record) + 1];
    return QStringView(m_text).mid(b, e - b);
}

bool ShownTexts::mayContain(QStringView needle) const
{
    for (QChar c : needle)
        if (!m_chars[c.toCaseFolded().unicode()]) return false;
    return true;
}

} // namespace kel
