#pragma once
// The cells of a grid: drawing (even-row style, inverted highlighting, incremental-search highlight,
// group rows with their sums, group footers, numbers too wide for their cell) and the editors per column kind
// (line edit, number, date-time box, lookup list, password). What the editor holds goes to the model's
// setData, the one way into a cell; the model parses it, writes it through the dataset or refuses it.
#include <QStyledItemDelegate>
#include <vector>

namespace kel
{

class GridHost;

class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    GridDelegate(GridHost* host, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // What a cell drawn in `option.rect` shows: a number too wide for it as "#" marks, a long text ending
    // in an ellipsis. `full` receives the whole text.
    QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index,
                      QString* full = nullptr) const;

    // A group row: its caption ("Zaposleni : Radnik 1 (slogova: 5)") from the left, then the group's sums
    // under their columns, in the columns the caption leaves free.
    struct GroupRowPart {
        QRect rect;
        QString full;
        QString shown;
        bool caption = false;
    };
    std::vector<GroupRowPart> groupRowParts(const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void paintGroupRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    GridHost* m_host;
};

} // namespace kel
