/*
 * Draws the cells of a grid and moves values between its model and the cell editors. Painting
 * splits by row kind: group rows are laid out by groupRowParts() and drawn here, while the other
 * rows get their background and selection state adjusted before the base class draws them. The
 * base class fetches its text through initStyleOption(), which shortens it to the cell, and the
 * tooltip code uses the same path, so it can tell when something was cut. For editing,
 * createEditor() picks the widget, setEditorData() fills it, and setModelData() hands the result
 * to the model.
 */
#include "workbench/GridDelegate.h"

#include "data/core/DataSet.h"
#include "data/core/Patterns.h"
#include "data/core/WorkshopFormat.h"
#include "kernel/WorkshopCalendar.h"
#include "workbench/CellFit.h"
#include "workbench/GridHost.h"
#include "workbench/core/GridModel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>

namespace kel
{

namespace
{
// Read from the application palette at each call, so a palette change takes effect with the next
// painting.
QColor buttonFace()
{
    return QApplication::palette().color(QPalette::Button);
}
} // namespace

GridDelegate::GridDelegate(GridHost* host, QObject* parent) : QStyledItemDelegate(parent), m_host(host) {}

// Works on a copy of the option, whose state flags decide what the base class highlights. The
// backgrounds are filled before the base call so that the text lands on top of them, and the
// column line at the right edge is drawn after it.
void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& optionIn,
                         const QModelIndex& index) const
{
    QStyleOptionViewItem option = optionIn;
    GridHost* view = m_host;
    const GridRowKind kind = m_host->model()->kindOf(index);
    if (kind == GridRowKind::Group) {
        paintGroupRow(painter, optionIn, index);
        return;
    }
    if (kind == GridRowKind::GroupFooter) {
        painter->fillRect(option.rect, buttonFace());
        // A footer row is not highlighted, even when the view counts it as selected.
        option.state &= ~QStyle::State_Selected;
    } else {
        // Even rows (the first, third, ... row shown) use the style `even`; odd rows `Odd` (no settings).
        const bool even = !(option.features & QStyleOptionViewItem::Alternate);
        if (view->evenOddStyles() && even) painter->fillRect(option.rect, GridHost::evenColor());
        QTreeView* tree = view->tableView();
        const bool isCurrent = tree->currentIndex() == index;
        // Taken before the flags are changed below, because the current cell's highlight depends
        // on whether the view had it selected.
        const bool rowSelected = option.state & QStyle::State_Selected;
        if (view->invertSelect()) {
            // The selected row in the selection colours, its focused cell in the normal ones.
            if (isCurrent) option.state &= ~QStyle::State_Selected;
        } else if (!view->multiSelect()) {
            // Only the focused cell is highlighted.
            if (!isCurrent)
                option.state &= ~QStyle::State_Selected;
            else if (rowSelected || tree->hasFocus())
                option.state |= QStyle::State_Selected;
        }
        // Without this flag the style draws no focus frame of its own. The dotted frame below
        // stands in for it when the current cell is not highlighted and the tree has the focus.
        option.state &= ~QStyle::State_HasFocus;
        if (isCurrent && !(option.state & QStyle::State_Selected) && tree->hasFocus()) {
            painter->save();
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }
    // Incremental-search highlight of the focused cell.
    const QString hl = view->searchHighlightText();
    GridColumn* hlCol = view->searchHighlightColumn();
    // The column is matched first, then the row: the current index moved to this column must be
    // this very cell.
    if (kind == GridRowKind::Data && !hl.isEmpty() && hlCol && hlCol->index() == index.column() &&
        view->tableView()->currentIndex().siblingAtColumn(index.column()) == index) {
        const QString text = index.data().toString();
        const QFontMetrics fm(option.font);
        // The highlight is as wide as the cell's first hl.size() characters; with "Rad" searched
        // in "Radnik" it covers three letters. It measures the cell's own text, so the letter case
        // shown there counts, not the typed one.
        const int w = fm.horizontalAdvance(text.left(hl.size()));
        QRect r = option.rect.adjusted(3, 1, 0, -1);
        r.setWidth(w);
        painter->fillRect(r, option.palette.color(QPalette::Highlight));
    }
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(buttonFace().darker(110));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

// Runs for the base class's painting and for shownText(), so both see the same shortened text. The
// option's font and alignment are set by the base call, which therefore has to come first.
void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->features & QStyleOptionViewItem::HasDisplay) || option->text.isEmpty()) return;
    const QWidget* w = option->widget;
    QStyle* style = w ? w->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, option, w);
    // The style keeps this margin on both sides of the text; with a frame margin of 2 it is 3, and
    // a text area of 80 pixels leaves 74 for the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    // Right alignment is what marks a number here, and it decides how CellFit shortens a text that
    // is too wide.
    const bool number = option->displayAlignment & Qt::AlignRight;
    option->text =
        CellFit::shown(option->text, QFontMetrics(option->font), textRect.width() - 2 * margin, number);
}

// For a group row the answer is its caption part; the sums are left out. If the index has no group
// node the result is empty and `full` is left untouched.
QString GridDelegate::shownText(const QStyleOptionViewItem& optionIn, const QModelIndex& index,
                                QString* full) const
{
    if (m_host->model()->kindOf(index) == GridRowKind::Group) {
        QString text;
        for (const GroupRowPart& part : groupRowParts(optionIn, index))
            if (part.caption) {
                if (full) *full = part.full;
                text = part.shown;
            }
        return text;
    }
    // initStyleOption() overwrites the text of the option, so the caller's is copied.
    QStyleOptionViewItem option = optionIn;
    initStyleOption(&option, index);
    if (full) *full = index.data(Qt::DisplayRole).toString();
    return option.text;
}

// Fixes the room for the group's value first, then places the sums that start beyond it, and last
// gives the caption all the space up to the first sum. Painting and tooltips both use the result,
// so they agree on every rectangle. Without a group node the list is empty.
std::vector<GridDelegate::GroupRowPart> GridDelegate::groupRowParts(const QStyleOptionViewItem& option,
                                                                    const QModelIndex& index) const
{
    std::vector<GroupRowPart> parts;
    GridModel* model = m_host->model();
    const GroupNode* node = model->groupOf(index);
    if (!node) return parts;
    QFont bold = option.font;
    bold.setBold(true);
    const QFontMetrics fmBold(bold), fm(option.font);
    const int pad = 4;
    GroupRowPart caption;
    caption.caption = true;
    caption.full = index.data(Qt::DisplayRole).toString();
    // The caption ("Zaposleni : Radnik 1 (21)") gives way to the sums: it keeps room for the group's value
    // alone, and the sums stand in every column after that; it then shows what fits of it, dropping the
    // column's name and the count first.
    QString value = caption.full;
    // Cuts at the first " : ", so a value that contains the same separator stays whole: "Zaposleni
    // : Radnik 1 (21)" becomes "Radnik 1 (21)".
    if (const qsizetype colon = value.indexOf(QLatin1String(" : ")); colon >= 0) value = value.mid(colon + 3);
    const QString withCount = value;
    // The last " (" is taken, so brackets inside the value survive and only the closing count
    // goes, leaving "Radnik 1". A count at position 0 is kept, as the value would otherwise be
    // empty.
    if (const qsizetype count = value.lastIndexOf(QLatin1String(" ("));
        count > 0 && value.endsWith(QLatin1Char(')')))
        value.truncate(count);
    // Measured in bold, as the caption is drawn, and limited to the row, so a very long value
    // leaves no column free for a sum.
    const int captionEnd =
        std::min(option.rect.right(), option.rect.left() + pad + fmBold.horizontalAdvance(value));
    QHeaderView* h = m_host->tableView()->header();
    int firstSum = option.rect.right() + 1; // where the first sum drawn starts
    for (int i = 0; i < model->columnCount(); ++i) {
        if (h->isSectionHidden(i)) continue;
        const QString text = model->groupFooterText(node, model->columnAt(i));
        if (text.isEmpty()) continue;
        const QRect cell(h->sectionViewportPosition(i), option.rect.top(), h->sectionSize(i),
                         option.rect.height());
        // A sum is shown only if its whole column lies after the caption and inside the row; a
        // partly covered one is dropped rather than cut.
        if (cell.left() <= captionEnd || cell.right() > option.rect.right())
            continue; // the caption goes first
        GroupRowPart sum;
        sum.rect = cell.adjusted(2, 0, -4, 0);
        sum.full = text;
        // Only the first line of a sum fits the row. `full` keeps all lines, so a sum of several
        // lines differs from what is shown and gets a tooltip.
        sum.shown = CellFit::shown(text.section(QLatin1Char('\n'), 0, 0), fm, sum.rect.width(), true);
        // The loop follows the model's order, not the order on screen, so with moved columns the
        // leftmost sum can come at any step.
        firstSum = std::min(firstSum, cell.left());
        parts.push_back(sum);
    }
    // The corner points are inclusive, hence firstSum - 1. With no sum drawn this is the right
    // edge of the row.
    caption.rect = QRect(QPoint(option.rect.left() + pad, option.rect.top()),
                         QPoint(std::min(option.rect.right(), firstSum - 1), option.rect.bottom()));
    caption.shown = CellFit::shown(value, fmBold, caption.rect.width(), false);
    // Goes from the shorter text to the longer, so the last one that fits wins. With 100 pixels of
    // room, a value with count of 85 and a full caption of 150, the value with its count is shown.
    for (const QString& longer : {withCount, caption.full})
        if (fmBold.horizontalAdvance(longer) <= caption.rect.width()) caption.shown = longer;
    // The caption comes first; helpEvent() relies on this order.
    parts.insert(parts.begin(), caption);
    return parts;
}

void GridDelegate::paintGroupRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    painter->save();
    painter->fillRect(option.rect, buttonFace().lighter(104));
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.color(QPalette::Highlight).lighter(170));
    painter->setPen(option.palette.color(QPalette::Text));
    for (const GroupRowPart& part : groupRowParts(option, index)) {
        QFont f = option.font;
        // Only the caption is bold, matching the font each part was measured with in
        // groupRowParts().
        f.setBold(part.caption);
        painter->setFont(f);
        painter->drawText(part.rect, Qt::AlignVCenter | (part.caption ? Qt::AlignLeft : Qt::AlignRight),
                          part.shown);
    }
    painter->restore();
}

// Shows the whole text as a tooltip when the cell shows less than that; otherwise the base class
// handles the event.
bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        QString full, shown;
        if (m_host->model()->kindOf(index) == GridRowKind::Group) {
            // The caption, being first, is taken as the fallback for any position in the row. A
            // sum under the mouse replaces it later in the loop.
            for (const GroupRowPart& part : groupRowParts(option, index))
                if (part.rect.contains(event->pos()) || (part.caption && full.isEmpty())) {
                    full = part.full;
                    shown = part.shown;
                }
        } else {
            shown = shownText(option, index, &full);
        }
        if (!full.isEmpty() && shown != full) {
            QToolTip::showText(event->globalPos(), full, view->viewport());
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Returning null means that the cell gets no editor widget. This holds for columns without a
// field, for a missing dataset and for check boxes.
QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    Q_UNUSED(option)
    GridColumn* col = m_host->model()->columnAt(index.column());
    DataSet* ds = m_host->model()->dataSet();
    if (!ds || col->fieldIndex() < 0) return nullptr;
    const FieldDef& fd = ds->field(col->fieldIndex());
    QWidget* w = nullptr;
    switch (col->editor()) {
    case EditorKind::DateTime: {
        auto* e = new QDateTimeEdit(parent);
        e->setDisplayFormat(WorkshopFormat::dateTimePattern());
        e->setCalendarPopup(true);
        useWorkshopCalendar(e);
        w = e;
        break;
    }
    case EditorKind::Lookup: {
        auto* e = new QComboBox(parent);
        e->setEditable(false);
        w = e;
        break;
    }
    case EditorKind::Password: {
        auto* e = new QLineEdit(parent);
        e->setEchoMode(QLineEdit::Password);
        e->setFrame(false);
        w = e;
        break;
    }
    case EditorKind::CheckBox:
        return nullptr;
    case EditorKind::Text:
    case EditorKind::Number: {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        // Limits typing to the size of a text field; a size of 0 sets no limit, and numbers are
        // left to the model to check.
        if (fd.kind == FieldKind::Text && fd.size > 0) e->setMaxLength(fd.size);
        w = e;
        break;
    }
    }
    if (w) w->setObjectName(QStringLiteral("editor_") + col->objectName());
    return w;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    GridModel* model = m_host->model();
    GridColumn* col = model->columnAt(index.column());
    DataSet* ds = model->dataSet();
    const int record = model->recordOf(index);
    // Rows that stand for no record, and records outside the dataset, leave the editor as it is.
    if (!ds || record < 0 || record >= ds->rowCount() || col->fieldIndex() < 0) return;
    const Value v = ds->cell(record, col->fieldIndex());
    if (auto* dt = qobject_cast<QDateTimeEdit*>(editor)) {
        // The date-time box cannot be blank, so a null value opens at the start of the current
        // day.
        dt->setDateTime(v.isNull() ? QDateTime(QDate::currentDate(), QTime(0, 0)) : v.toDateTime());
    } else if (auto* cb = qobject_cast<QComboBox*>(editor)) {
        cb->clear();
        int current = -1;
        for (const auto& item : col->lookupItems()) {
            // The count before adding is the index the item is about to get. A value missing from
            // the list leaves -1, so no entry is selected and setModelData() writes nothing.
            if (item.first == v) current = cb->count();
            cb->addItem(item.second, item.first.toVariant());
        }
        cb->setCurrentIndex(current);
    } else if (auto* le = qobject_cast<QLineEdit*>(editor)) {
        if (col->editor() == EditorKind::Password) {
            le->clear(); // the stored text never reaches the editor
        } else if (!le->isModified()) {
            // Edit text: the value without grouping, in the workstation's decimal form.
            const QLocale loc;
            switch (v.type()) {
            case Value::Type::Double:
                le->setText(defaultNumberText(v.toDouble(), NumberSymbols::fromLocale(loc)));
                break;
            case Value::Type::Decimal:
                // Units and scale are passed on directly, so a decimal does not lose digits on the
                // way through a double.
                le->setText(
                    defaultDecimalText(v.decimal().units, v.decimal().scale, NumberSymbols::fromLocale(loc)));
                break;
            case Value::Type::Timestamp:
            case Value::Type::Date:
                le->setText(col->displayText(record));
                break;
            default:
                le->setText(v.toString());
                break;
            }
        }
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* itemModel,
                                const QModelIndex& index) const
{
    // The model parses, checks and writes; a refused value comes back as its cellRefused signal.
    if (auto* dt = qobject_cast<QDateTimeEdit*>(editor)) {
        itemModel->setData(index, dt->dateTime(), GridModel::ValueRole);
    } else if (auto* cb = qobject_cast<QComboBox*>(editor)) {
        // With nothing selected the stored value stays, including one that is not among the lookup
        // items.
        if (cb->currentIndex() < 0) return;
        itemModel->setData(index, cb->currentData(), GridModel::ValueRole);
    } else if (auto* le = qobject_cast<QLineEdit*>(editor)) {
        // Untouched text is not written back. A password editor opens empty, so without this test
        // merely opening and leaving it would send an empty text to the model.
        if (!le->isModified()) return;
        itemModel->setData(index, le->text(), Qt::EditRole);
    }
}

// One pixel stays free at the right and the bottom, so the column line drawn by paint() remains
// visible beside the editor.
void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    Q_UNUSED(index)
    editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
}

// Enter stores the value, closes the editor and moves on to the next cell. Other keys keep the
// base class's handling.
bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // While the list of a combo box is open, Enter belongs to the choice in that list and
            // must not close the editor.
            if (auto* cb = qobject_cast<QComboBox*>(editor); cb && cb->view() && cb->view()->isVisible())
                return QStyledItemDelegate::eventFilter(object, event);
            // The value is committed before the editor closes, since setModelData() reads it from
            // the widget, and the move comes last, from a cell that is no longer being edited.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            m_host->moveToNextCell();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace kel
