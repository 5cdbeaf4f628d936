#pragma once
// The cells of a grid: drawing (even-row style, inverted highlighting, incremental-search highlight,
// group and footer rows) and the editors per column kind (line edit, number, date-time box, lookup list,
// password). A typed value goes to the model's setCellValue, that is through the dataset.
#include <QStyledItemDelegate>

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

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    GridHost* m_host;
};

} // namespace kel
