/*
 * Holds the shown texts of one grid column in a form made for searching. The constructor gives
 * each record the id of its case-folded text; the distinct texts lie end to end in m_text, with
 * their bounds in m_offsets. A search takes two steps: markContaining or markStartingWith marks
 * the matching ids, then markRecords carries the marks over to the records. Search strings have to
 * go through fold() first, since they are compared exactly with folded text. Id 0 is the empty
 * text and is never marked.
 */
#include "workbench/core/ShownTexts.h"

#include "data/core/DataSet.h"
#include "workbench/core/GridColumn.h"
#include "workbench/core/GridModel.h"

#include <QHash>
#include <QStringMatcher>
#include <bit>

namespace kel
{

// Folds character by character, so the result is never longer than the input and a buffer of the
// input's size is enough. A surrogate pair is folded as one character; a lone surrogate goes
// through the last branch as a single unit.
QString ShownTexts::fold(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            o[w++] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const char32_t u = QChar::toCaseFolded(QChar::surrogateToUcs4(c, p[i + 1]));
            if (QChar::requiresSurrogates(u)) {
                o[w++] = QChar::highSurrogate(u);
                o[w++] = QChar::lowSurrogate(u);
            } else {
                o[w++] = char16_t(u);
            }
            ++i;
        } else {
            o[w++] = QChar(c).toCaseFolded().unicode();
        }
    }
    out.truncate(w);
    return out;
}

// The two zero offsets are the bounds of id 0, the empty text. m_chars has one bit for each of the
// 0x10000 UTF-16 units.
ShownTexts::ShownTexts(const GridColumn& column) : m_offsets{0, 0}, m_chars(0x10000 / 64, 0)
{
    const DataSet* ds = column.model()->dataSet();
    const int f = column.fieldIndex();
    const int n = ds && ds->isOpen() ? ds->rowCount() : 0;
    m_records = n;
    // Records skipped below, such as those with a null, keep id 0 and so count as empty. In check
    // box and password columns that is every record.
    std::vector<std::uint32_t> ids(size_t(n), 0);
    const bool shown =
        f >= 0 && column.editor() != EditorKind::CheckBox && column.editor() != EditorKind::Password;
    if (shown && n > 0) {
        const ColumnStore& store = ds->column(f);
        const bool nulls = store.mayHaveNulls();
        // Texts that fold alike are one text to the search.
        QHash<QString, std::uint32_t> byText;
        auto idOf = [&](const QString& shownText) -> std::uint32_t {
            if (shownText.isEmpty()) return 0;
            QString folded = fold(shownText);
            if (const auto it = byText.constFind(folded); it != byText.constEnd()) return *it;
            // The id is taken before the new end offset is pushed. "Ana" and then "Bor" give the
            // text "anabor" with offsets 0, 0, 3, 6 and the ids 1 and 2; a later "ANA" gets id 1
            // again.
            const auto id = std::uint32_t(textCount());
            m_text.append(folded);
            m_offsets.push_back(qint32(m_text.size()));
            byText.insert(folded, id);
            return id;
        };
        if (store.kind() == FieldKind::Text) {
            // Rows share stored texts: each stored text is shown once.
            std::vector<qint64> ofStored(size_t(store.textCount()), -1);
            store.forEachTextIndex([&](size_t r, qint64 stored) {
                if (r >= size_t(n) || stored < 0 || size_t(stored) >= ofStored.size()) return;
                if (nulls && store.isNull(int(r))) return;
                qint64& id = ofStored[size_t(stored)];
                if (id < 0) id = idOf(column.displayText(int(r)));
                ids[r] = std::uint32_t(id);
            });
        } else {
            // Numbers, dates and lookup keys repeat a lot: each distinct stored value is formatted once.
            QHash<qint64, std::uint32_t> byValue;
            qint64 lastKey = 0;
            std::uint32_t lastId = 0;
            bool haveLast = false;
            auto take = [&](size_t r, qint64 key) {
                if (r >= size_t(n) || (nulls && store.isNull(int(r)))) return;
                // A run of equal values skips the hash lookup. haveLast is needed because 0 is
                // also a possible key.
                if (!haveLast || key != lastKey) {
                    auto it = byValue.constFind(key);
                    if (it == byValue.constEnd()) it = byValue.insert(key, idOf(column.displayText(int(r))));
                    lastId = *it;
                    lastKey = key;
                    haveLast = true;
                }
                ids[r] = lastId;
            };
            // Doubles are keyed by their bits, so 0.0 and -0.0 are formatted separately; idOf
            // still gives them one id if their texts fold alike.
            if (store.kind() == FieldKind::Double)
                store.forEachDouble([&](size_t r, double v) { take(r, std::bit_cast<qint64>(v)); });
            else
                store.forEachInt(take);
        }
    }
    m_text.squeeze();
    m_offsets.shrink_to_fit();
    // The upper bits of the unit pick the word and the lower six the bit: 'a' is 97, which is word
    // 1, bit 33.
    for (QChar c : std::as_const(m_text))
        m_chars[c.unicode() >> 6] |= std::uint64_t(1) << (c.unicode() & 63);
    for (std::uint32_t id : ids)
        if (id == 0) {
            m_anyEmpty = true;
            break;
        }
    const int texts = textCount();
    // Ids run from 0 to texts - 1, so 256 texts still fit in one byte and 257 need two. Only the
    // list of the chosen width is filled.
    m_width = texts <= 0x100 ? 1 : texts <= 0x10000 ? 2 : 4;
    if (m_width == 4) {
        m_ids32 = std::move(ids);
    } else if (m_width == 2) {
        m_ids16.assign(ids.begin(), ids.end());
    } else {
        m_ids8.assign(ids.begin(), ids.end());
    }
}

QStringView ShownTexts::text(int id) const
{
    if (id < 0 || id >= textCount()) return {};
    const qint32 b = m_offsets[size_t(id)], e = m_offsets[size_t(id) + 1];
    return QStringView(m_text).mid(b, e - b);
}

int ShownTexts::textOf(int record) const
{
    // A record outside the range seen at construction, such as a row added later, reads as empty.
    if (record < 0 || record >= m_records) return 0;
    switch (m_width) {
    case 1:
        return m_ids8[size_t(record)];
    case 2:
        return m_ids16[size_t(record)];
    default:
        return int(m_ids32[size_t(record)]);
    }
}

// A quick test that can only rule out: with "ab" as the sole text, "ba" passes here although no
// text contains it.
bool ShownTexts::mayContain(QStringView folded) const
{
    for (QChar c : folded)
        if (!((m_chars[c.unicode() >> 6] >> (c.unicode() & 63)) & 1)) return false;
    return true;
}

int ShownTexts::markContaining(QStringView folded, std::vector<std::uint8_t>& hits,
                               const std::vector<std::uint8_t>* within) const
{
    const int texts = textCount();
    hits.assign(size_t(texts), 0);
    if (folded.isEmpty() || !mayContain(folded)) return 0;
    int count = 0;
    const qsizetype len = folded.size();
    // Only texts marked in `within` are searched. This suits a search string that extends an
    // earlier one: "ana" can lie only in texts that contain "an". A list of another size is
    // ignored and all texts are searched.
    if (within && within->size() == size_t(texts)) {
        const QStringMatcher matcher(folded, Qt::CaseSensitive);
        for (int id = 1; id < texts; ++id) {
            if (!(*within)[size_t(id)]) continue;
            const QStringView t = text(id);
            if (t.size() >= len && matcher.indexIn(t) >= 0) {
                hits[size_t(id)] = 1;
                ++count;
            }
        }
        return count;
    }
    // One pass over all texts: each hit marks the text it lies in, and the search goes on after that text.
    // A hit running over the end of its text does not count, nor could any later one in that text.
    const QStringView all(m_text);
    const QStringMatcher matcher(folded, Qt::CaseSensitive);
    const QChar single = folded.front();
    size_t id = 1;
    qsizetype from = 0;
    while (from < all.size()) {
        from = len == 1 ? all.indexOf(single, from) : matcher.indexIn(all, from);
        if (from < 0) break;
        // `from` only grows, so id never has to go back. The loop ends inside m_offsets because
        // the last offset is the end of m_text, beyond any hit.
        while (m_offsets[id + 1] <= from)
            ++id;
        const qsizetype end = m_offsets[id + 1];
        // In "anabor" the string "ab" is found at 2, but 2 + 2 passes the end of "ana" at 3, so
        // nothing is marked and the search resumes at 3.
        if (from + len <= end) {
            hits[id] = 1;
            ++count;
        }
        from = end;
    }
    return count;
}

int ShownTexts::markStartingWith(QStringView folded, std::vector<std::uint8_t>& hits) const
{
    const int texts = textCount();
    hits.assign(size_t(texts), 0);
    if (folded.isEmpty() || !mayContain(folded)) return 0;
    int count = 0;
    for (int id = 1; id < texts; ++id)
        if (text(id).startsWith(folded)) {
            hits[size_t(id)] = 1;
            ++count;
        }
    return count;
}

// Marks are added to `pass` and none is cleared, so calls for several columns or words add up.
// `pass` needs a byte for each record; hits of the wrong size leave it unchanged.
void ShownTexts::markRecords(const std::vector<std::uint8_t>& hits, std::uint8_t* pass) const
{
    if (hits.size() != size_t(textCount())) return;
    const std::uint8_t* h = hits.data();
    auto mark = [&](const auto& ids) {
        const size_t n = ids.size();
        const auto* id = ids.data();
        for (size_t r = 0; r < n; ++r)
            pass[r] |= h[id[r]];
    };
    switch (m_width) {
    case 1:
        mark(m_ids8);
        break;
    case 2:
        mark(m_ids16);
        break;
    default:
        mark(m_ids32);
        break;
    }
}

// Counts capacities, which is the memory held, not just the part in use.
std::size_t ShownTexts::bytesUsed() const
{
    return sizeof(*this) + size_t(m_text.capacity()) * sizeof(QChar) + m_offsets.capacity() * sizeof(qint32) +
           m_ids8.capacity() + m_ids16.capacity() * 2 + m_ids32.capacity() * 4 + m_chars.capacity() * 8;
}

} // namespace kel
