#pragma once
// One column of a grid view, described without any widget: the field it shows, its caption, display
// pattern, editor kind, lookup and date grouping. The text a cell shows is computed here, so the item
// model (GridModel) and a row walk need no view.
//
// A column belongs to its GridModel (its QObject parent, whose name is the view's name) and is named like
// the column ("cxGridDBEvidVremenaVREME"). Changes are announced through changed(); the model and the
// view take it from there.
#include "data/core/Value.h"
#include "workbench/core/DateGrouping.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace kel
{

class DataSet;
class GridModel;

enum class EditorKind {
    Text,     // a line edit (text of the field's size)
    Number,   // a line edit taking a number in the workstation's format
    DateTime, // a date and time box
    CheckBox, // ticked stores 1, unticked 0
    Password, // shows one mask character per stored character; typing replaces the value
    Lookup,   // the key shown as a name from another dataset, chosen from a drop-down list
};

class GridColumn : public QObject
{
    Q_OBJECT
public:
    // What changed, for the parts that show the column.
    enum class Change {
        Caption,    // the caption shown
        Visibility, // shown or hidden
        Width,      // the width asked for
        Texts,      // the cell texts (pattern, lookup list)
        DateMode,   // the date grouping
    };

    GridColumn(GridModel* model, const QString& name, const QString& field);
    ~GridColumn() override;

    GridModel* model() const { return m_model; }
    int index() const; // among all columns of the view, hidden ones included
    QString fieldName() const { return m_field; }
    int fieldIndex() const; // in the dataset, -1 when there is none or the field is missing

    // The caption shown; empty: the field's display label.
    QString caption() const;
    void setCaption(const QString& caption);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    // The width the user gave the column (dragged, or kept in a stored layout), in pixels; 0: none, the
    // view shows the design width fitted to its font.
    int width() const { return m_width; }
    void setWidth(int pixels);
    // The width the screen was laid out with, for the 8-point screen font; 0: the view's default.
    int designWidth() const { return m_designWidth; }
    void setDesignWidth(int pixels);
    bool isEditable() const { return m_editable; } // applies while the view allows editing
    void setEditable(bool on) { m_editable = on; }
    bool isFocusable() const { return m_focusable; } // false: the column never takes the focus
    void setFocusable(bool on) { m_focusable = on; }
    EditorKind editor() const { return m_editor; }
    void setEditor(EditorKind kind) { m_editor = kind; }
    // The display pattern; empty: the field's display format.
    QString displayFormat() const { return m_format; }
    void setDisplayFormat(const QString& pattern);
    QString effectiveFormat() const;

    // Lookup editor: the key of this column is found in `keyField` of `source`, and `listField` is shown.
    void setLookup(DataSet* source, const QString& keyField, const QString& listField);
    DataSet* lookupSource() const { return m_lookup; }
    // The lookup's keys with their names, in the source's order.
    const QList<QPair<Value, QString>>& lookupItems() const;
    // Password editor: turns the typed text into the value stored (default: the typed text as it is).
    void setPasswordStore(std::function<Value(const QString& typed)> store);
    Value storedPassword(const QString& typed) const;

    // Date-time grouping of this column (a DateGroupMode value; 0 by default). The model regroups when
    // the column is a grouping level.
    DateGroupMode dateGrouping() const { return m_dateMode; }
    void setDateGrouping(DateGroupMode mode);

    // The text a cell of this column shows for a dataset row (display pattern, lookup, mask).
    QString displayText(int record) const;
    // Forgets the prepared pattern (after the dataset's fields changed).
    void resetFormatter();

signals:
    void changed(kel::GridColumn::Change what);

private:
    struct LookupCache;
    struct Formatter;
    void invalidateLookup();
    const QString* lookupName(const Value& key) const;
    void buildLookup() const;

    GridModel* m_model;
    QString m_field;
    QString m_caption;
    bool m_visible = true;
    int m_width = 0;
    int m_designWidth = 0;
    bool m_editable = true;
    bool m_focusable = true;
    EditorKind m_editor = EditorKind::Text;
    QString m_format;
    DateGroupMode m_dateMode = DateGroupMode::Default;
    QPointer<DataSet> m_lookup;
    QString m_lookupKey;
    QString m_lookupList;
    std::function<Value(const QString&)> m_passwordStore;
    mutable std::unique_ptr<LookupCache> m_lookupCache;
    QList<QMetaObject::Connection> m_lookupConnections;
    mutable std::unique_ptr<Formatter> m_formatter;
    // fieldIndex() as last found, for the dataset's field list with this stamp (0: not looked up yet).
    mutable int m_fieldIndex = -1;
    mutable quint64 m_fieldsStamp = 0;
};

} // namespace kel
