#pragma once
// The text every record shows in one grid column (its pattern, lookup name, the workshop's date form),
// made once and kept, so that a search over what the grid shows does not format cells per keystroke.
// A check box shows no text, nor does a password's mask count as one.
#include <QString>
#include <QStringView>
#include <vector>

namespace kel
{

class GridColumn;

class ShownTexts
{
public:
    // The texts of the column's records as they are now.
    explicit ShownTexts(const GridColumn& column);

    int recordCount() const { return int(m_offsets.size()) - 1; }
    QStringView text(int record) const;
    // Whether some record's text holds `needle`, letters compared without regard to case; false when no
    // text of the column holds all of its characters.
    bool mayContain(QStringView needle) const;
    bool contains(int record, QStringView needle) const
    {
        return text(record).contains(needle, Qt::CaseInsensitive);
    }

private:
    QString m_text;                // every record's text, one after the other
    std::vector<qint32> m_offsets; // record r: [offsets[r], offsets[r + 1])
    std::vector<bool> m_chars;     // the case-folded characters the texts hold
};

} // namespace kel
