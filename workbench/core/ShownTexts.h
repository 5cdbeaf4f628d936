#pragma once
// The texts one grid column shows for its records (its pattern, lookup name, the workshop's date form),
// made once and kept, so that a search over what the grid shows formats no cell per keystroke.
//
// Each distinct text is kept once, letters folded as the search compares them, in one buffer; every
// record holds the number of its text (in 1, 2 or 4 bytes, as few as the count of texts allows). A search
// marks the texts holding what was typed once each and then the records by their numbers. Text 0 is the
// empty one: a null, a check box (it shows no text) and a password (its mask does not count) show it.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace kel
{

class GridColumn;

class ShownTexts
{
public:
    // The texts of the column's records as they are now.
    explicit ShownTexts(const GridColumn& column);

    // `text` with its letters folded as the search compares them: each character by Unicode's simple
    // case folding, so that "Ć", "ć" and the folded forms of other scripts compare equal and the length
    // stays the same.
    static QString fold(QStringView text);

    int recordCount() const { return m_records; }
    int textCount() const { return int(m_offsets.size()) - 1; } // distinct texts, the empty one included
    QStringView text(int id) const;                             // folded
    int textOf(int record) const;
    // Sets hits[id] to 1 for every text holding `folded` (found anywhere, or at the start only) and to 0
    // for the others; hits gets textCount() entries. With `within`, only texts marked there are looked at
    // (a longer search finds nothing a shorter one inside it did not). Returns how many texts hit.
    int markContaining(QStringView folded, std::vector<std::uint8_t>& hits,
                       const std::vector<std::uint8_t>* within = nullptr) const;
    int markStartingWith(QStringView folded, std::vector<std::uint8_t>& hits) const;
    // Whether `hits` marking `count` texts covers every record (all texts but the empty one, no record
    // showing the empty one).
    bool coversAll(int count) const { return !m_anyEmpty && count == textCount() - 1; }
    // pass[record] |= hits[its text], for every record.
    void markRecords(const std::vector<std::uint8_t>& hits, std::uint8_t* pass) const;
    std::size_t bytesUsed() const;

private:
    bool mayContain(QStringView folded) const;

    int m_records = 0;
    bool m_anyEmpty = false;
    QString m_text;                   // the distinct texts, folded, one after the other
    std::vector<qint32> m_offsets;    // text id: [offsets[id], offsets[id + 1]); text 0 is empty
    int m_width = 1;                  // bytes per record's text number
    std::vector<std::uint8_t> m_ids8; // the records' text numbers, in one of three widths
    std::vector<std::uint16_t> m_ids16;
    std::vector<std::uint32_t> m_ids32;
    std::vector<std::uint64_t> m_chars; // a bit per folded UTF-16 unit the texts hold
};

} // namespace kel
