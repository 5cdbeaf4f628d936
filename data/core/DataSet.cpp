/*
 * Holds a result set in memory, one column store per field, with a current row that can be
 * browsed, edited and written back. Opening runs the select statement in the read transaction and
 * decodes the rows; an edit or insert works in a separate row buffer, which value() and cell()
 * show in place of the stored row until it is posted or cancelled. Posting and deleting both go
 * through one write routine that runs the installed rules inside the write transaction, retries
 * some failures and reports rows that changed meanwhile. Moving to another row first settles a
 * pending edit, so a failed post also stops the move. The signals tell views which row or field to
 * repaint, and they are emitted after the columns and the row count agree.
 */
#include "data/core/DataSet.h"
#include "data/core/RowPipe.h"
#include "data/core/TransactionScope.h"
#include "data/core/WriteStatements.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>

namespace kel
{

namespace
{
// One counter serves every dataset, so two field lists never share a stamp, even across datasets.
// The first stamp handed out is 1, and the atomic keeps stamps distinct when datasets are made on
// several threads.
quint64 nextFieldsStamp()
{
    static std::atomic<quint64> last{0};
    return ++last;
}
} // namespace

DataSet::DataSet(const QString& name, Database* db, QObject* parent)
    : QObject(parent), m_db(db), m_fieldsStamp(nextFieldsStamp())
{
    setObjectName(name);
}

// The link is held at both ends, dataset to rules and rules to dataset, and both ends must change
// together. Passing null just detaches the present rules.
void DataSet::setRules(DataSetRules* rules)
{
    if (m_rules == rules) return;
    if (m_rules) m_rules->m_installedOn = nullptr;
    if (rules) {
        // One dataset per rules object: installed here, they leave the dataset they were on.
        if (auto* other = static_cast<DataSet*>(rules->m_installedOn.data())) other->m_rules = nullptr;
        rules->m_installedOn = this;
    }
    m_rules = rules;
}

// Rules may be destroyed before their dataset, so the dataset's pointer is cleared here. It is
// cleared only if it still points to this object, as the dataset may have taken other rules since.
DataSetRules::~DataSetRules()
{
    auto* ds = static_cast<DataSet*>(m_installedOn.data());
    if (ds && ds->m_rules == this) ds->m_rules = nullptr;
}

// Refused while open, because the columns are rebuilt empty and in step with the fields: position
// i means the same field in both. Names are indexed in upper case, and if a name occurs twice the
// later field is the one found. The new stamp marks positions looked up earlier as outdated.
void DataSet::setFields(std::vector<FieldDef> fields)
{
    if (isOpen())
        throw DbError(QStringLiteral("%1: fields can only change while the dataset is closed").arg(name()));
    m_fields = std::move(fields);
    m_fieldsStamp = nextFieldsStamp();
    m_index.clear();
    m_columns.clear();
    for (int i = 0; i < int(m_fields.size()); ++i) {
        m_index.insert(m_fields[size_t(i)].name.toUpper(), i);
        m_columns.emplace_back(m_fields[size_t(i)]);
    }
}

int DataSet::indexOf(const QString& name) const
{
    // Most callers spell the name as the field is kept (upper case): found without making a copy.
    const auto it = m_index.constFind(name);
    if (it != m_index.constEnd()) return *it;
    return m_index.value(name.toUpper(), -1);
}

// For callers that need the field to exist; indexOf gives -1 instead of throwing.
int DataSet::fieldIndex(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0) throw DbError(QStringLiteral("%1: Field '%2' not found").arg(this->name(), name));
    return i;
}

void DataSet::setSelectSql(const QStringList& lines)
{
    if (isOpen())
        throw DbError(
            QStringLiteral("%1: the statement can only change while the dataset is closed").arg(name()));
    m_selectSql = lines;
}

// The value is kept across close and open and is read the next time open() binds the statement, so
// a change on an open dataset shows after it is reopened.
void DataSet::setParam(const QString& name, const Value& v)
{
    m_params.insert(name.toUpper(), v);
}

void DataSet::requireOpen() const
{
    if (!isOpen())
        throw DbError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(name()));
}

// Listeners run inside this call, so callers bring the buffer and the row count into the new shape
// before they change the state.
void DataSet::setState(State s)
{
    if (m_state == s) return;
    m_state = s;
    emit stateChanged(s);
}

// ---------------------------------------------------------------- open / close

void DataSet::open()
{
    if (isOpen()) return;
    if (!m_db) throw DbError::notConnected();
    m_db->ensureConnected();
    Transaction& tra = m_db->readTransaction();
    if (!tra.isActive()) tra.start();
    Statement st(*m_db, tra, m_selectSql.join(QLatin1Char('\n')), Statement::Prepare::Kept);
    // A parameter nobody has set is bound to a default Value instead of stopping the open.
    for (const QString& p : st.paramNames())
        st.setParam(p, m_params.value(p));
    st.open();
    for (ColumnStore& c : m_columns)
        c.clear();
    m_rowCount = 0;
    try {
        // The state is still Inactive here. If the fetch fails, the columns may hold part of the
        // rows, so they are emptied and the dataset stays closed.
        fetchAll(st);
    } catch (...) {
        for (ColumnStore& c : m_columns)
            c.clear();
        m_rowCount = 0;
        throw;
    }
    st.closeCursor();
    m_current = m_rowCount > 0 ? 0 : -1;
    m_eof = m_rowCount == 0;
    m_buffer.clear();
    // The state changes before the calculated fields are filled, so rules already find an open
    // dataset. The reset signal comes after them, so views that read on it get finished rows.
    setState(State::Browse);
    for (int r = 0; r < m_rowCount; ++r)
        calc(r);
    emit reset();
    emit afterOpen();
    if (m_rowCount > 0) emit afterScroll();
    emit currentRowChanged(m_current);
    emit dataChange(-1);
}

// Fields are matched to the statement's columns by upper-case name, once before the loop, so the
// order of the select list does not matter. A stored field without a column is an error;
// calculated fields keep -1 in the map and get a null in each row, to be filled by calc() later.
void DataSet::fetchAll(Statement& st)
{
    std::vector<int> map(m_fields.size(), -1);
    const auto& cols = st.columns();
    for (size_t f = 0; f < m_fields.size(); ++f) {
        if (m_fields[f].calculated) continue;
        const QString n = m_fields[f].name.toUpper();
        for (size_t c = 0; c < cols.size(); ++c) {
            if (cols[c].name == n) {
                map[f] = int(c);
                break;
            }
        }
        if (map[f] < 0)
            throw DbError(QStringLiteral("%1: Field '%2' not found").arg(name(), m_fields[f].name));
    }
    const auto decodeRow = [this, &st, &map](const unsigned char* row) {
        for (size_t f = 0; f < m_fields.size(); ++f) {
            if (map[f] < 0)
                m_columns[f].appendNull();
            else
                appendCell(st, map[f], int(f), row);
        }
    };
    // The first rows are decoded as they come. Further rows are fetched into batches: once there are more
    // than a short result has, a second thread decodes them, those already fetched first, while the engine
    // fetches on; a result that ends before is decoded here. Until the fetch ends only that thread touches
    // the columns, and the row count stays where it was, so that a repaint while progress is shown reads
    // nothing half-made.
    constexpr int kDecodedAsTheyCome = 256;
    // With 256 and 2048: rows 1 to 256 are decoded at once and later ones go into the pipe. A
    // result of 2048 rows ends with 1792 of them waiting, decoded here; the 2049th row starts the
    // second thread.
    constexpr int kDecodedHere = 2048;
    constexpr int kProgressEvery = 4096;
    int rows = 0;
    std::unique_ptr<RowPipe> pipe;
    for (;;) {
        if (rows < kDecodedAsTheyCome) {
            if (!st.fetch()) break;
            decodeRow(st.rowBuffer());
        } else {
            if (!pipe) pipe = std::make_unique<RowPipe>(st.rowLength());
            // The engine writes straight into the pipe's slot, and the row counts only after
            // commit() accepts it. A false from commit() ends the fetch as the end of the data
            // does.
            if (!st.fetch(pipe->slot())) break;
            if (!pipe->commit()) break;
            if (rows == kDecodedHere) pipe->start(decodeRow); // this row is one more than a short result has
        }
        ++rows;
        if (rows % kProgressEvery == 0) emit fetchProgress(rows);
    }
    // Whichever way the waiting rows are decoded, it has to be complete before the columns are
    // closed off below and the row count makes them visible.
    if (pipe && pipe->started())
        pipe->finish();
    else if (pipe)
        pipe->decodeHere(decodeRow);
    for (ColumnStore& c : m_columns)
        c.endFetch();
    m_rowCount = rows;
}

// Decodes one cell of a fetched row into a field's column, without a Value where the kinds allow.
void DataSet::appendCell(const Statement& st, int column, int f, const unsigned char* row)
{
    // Each branch that returns stores the raw cell directly. A pairing of field kind and cell kind
    // that has no such branch leaves the switch and takes the slower way through a Value at the
    // end.
    ColumnStore& col = m_columns[size_t(f)];
    const FieldDef& def = m_fields[size_t(f)];
    const RawCell c = st.raw(column, row);
    if (c.kind == RawCell::Null) {
        col.appendNull();
        return;
    }
    switch (def.kind) {
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
        // A scaled integer is left to the general conversion, since its raw units are not the
        // number itself.
        if (c.kind == RawCell::Integer && c.scale == 0) return col.appendInt(c.integer);
        break;
    case FieldKind::Decimal:
        // The column holds bare units without a scale, so they must first be brought to the scale
        // of the field.
        if (c.kind == RawCell::Integer)
            return col.appendInt(Decimal{c.integer, c.scale}.rescaled(def.scale).units);
        if (c.kind == RawCell::Double) return col.appendInt(Decimal::fromDouble(c.real, def.scale).units);
        break;
    case FieldKind::Double:
        if (c.kind == RawCell::Double) return col.appendDouble(c.real);
        if (c.kind == RawCell::Integer) return col.appendDouble(Decimal{c.integer, c.scale}.toDouble());
        break;
    case FieldKind::Text:
        if (c.kind == RawCell::Text) return col.appendUtf8(c.text, c.length);
        break;
    case FieldKind::Timestamp:
        if (c.kind == RawCell::WallMs) return col.appendInt(c.integer);
        break;
    case FieldKind::Date:
        // The time of day is cut off. With 86,400,000 ms to a day, 90,000,000 becomes 86,400,000.
        if (c.kind == RawCell::WallMs) return col.appendInt(c.integer - c.integer % wall::msPerDay);
        break;
    }
    col.append(def.coerce(st.value(column, row)));
}

// Re-reads one row with the refresh statement in the read transaction; false when the row is gone.
bool DataSet::reReadRow(int row, const Value& key)
{
    // Finds the row by key, not by position, through the OLD_ parameter of the refresh statement.
    // Fields that the statement does not return keep their values, and calculated fields are left
    // alone, so the caller runs calc() and sends the signals.
    Transaction& tra = m_db->readTransaction();
    if (!tra.isActive()) tra.start();
    Statement st(*m_db, tra, m_write.refresh.join(QLatin1Char('\n')), Statement::Prepare::Kept);
    st.setParam(QStringLiteral("OLD_") + m_write.key, key);
    st.open();
    const bool found = st.fetch();
    if (found) {
        const auto& cols = st.columns();
        for (size_t f = 0; f < m_fields.size(); ++f) {
            if (m_fields[f].calculated) continue;
            const QString n = m_fields[f].name.toUpper();
            for (size_t c = 0; c < cols.size(); ++c)
                if (cols[c].name == n) {
                    m_columns[f].set(row, m_fields[f].coerce(st.value(int(c))));
                    break;
                }
        }
    }
    st.closeCursor();
    return found;
}

// Opens with no rows and without touching the database, so it works with no connection. An already
// open dataset is left as it is.
void DataSet::openEmpty()
{
    if (isOpen()) return;
    for (ColumnStore& c : m_columns)
        c.clear();
    m_rowCount = 0;
    m_current = -1;
    m_eof = true;
    m_buffer.clear();
    setState(State::Browse);
    emit reset();
    emit afterOpen();
}

// Takes values already known to be stored, without a query. The keys of the hash must be in upper
// case; fields absent from it keep their values. This writes to the columns, not to the edit
// buffer, so a row being edited goes on showing what was typed.
void DataSet::takeStoredRow(int row, const QHash<QString, Value>& values)
{
    if (row < 0 || row >= m_rowCount) return;
    for (size_t f = 0; f < m_fields.size(); ++f) {
        if (m_fields[f].calculated) continue;
        const auto v = values.constFind(m_fields[f].name.toUpper());
        if (v != values.constEnd()) m_columns[f].set(row, m_fields[f].coerce(v.value()));
    }
    calc(row);
    emit rowChanged(row);
    emit dataChange(-1);
}

// A pending edit or new row is discarded, not posted; a caller that wants it kept must post first.
void DataSet::close()
{
    if (!isOpen()) return;
    m_buffer.clear();
    m_oldRow.clear();
    for (ColumnStore& c : m_columns)
        c.clear();
    m_rowCount = 0;
    m_current = -1;
    m_eof = true;
    setState(State::Inactive);
    emit reset();
    emit afterClose();
    emit dataChange(-1);
}

// ---------------------------------------------------------------- navigation

void DataSet::scrolled()
{
    emit currentRowChanged(m_current);
    emit afterScroll();
    emit dataChange(-1);
}

// Called before anything that leaves the current row. Since post() can throw, callers do this
// before changing their position, and they must look at the row count and current row again
// afterwards, because cancelling a new row removes it.
void DataSet::checkBrowse()
{
    // A new row nobody has typed into since its defaults were set is dropped, not written.
    if (m_state == State::Insert && !m_modified)
        cancel();
    else if (isEditing())
        post();
}

void DataSet::first()
{
    requireOpen();
    checkBrowse();
    m_eof = m_rowCount == 0;
    m_current = m_rowCount > 0 ? 0 : -1;
    scrolled();
}

// On the last row the position stays and only the end flag is set: with 3 rows and row 2 current,
// 2 + 1 is not below 3. A loop over the rows therefore stops on that flag, not on a changed row.
void DataSet::next()
{
    requireOpen();
    checkBrowse();
    if (m_current + 1 < m_rowCount) {
        ++m_current;
        m_eof = false;
        scrolled();
    } else {
        m_eof = true;
    }
}

bool DataSet::setCurrentRow(int row)
{
    requireOpen();
    if (row < 0 || row >= m_rowCount) return false;
    if (row == m_current && !isEditing()) return true;
    checkBrowse();
    // Checked again because settling the edit may have removed the row asked for. With 5 rows and
    // an untouched new row at index 5, asking for row 5 cancels it, and 5 is no longer a valid
    // index.
    if (row >= m_rowCount) return false;
    // Reached when the edit just settled was on this row, or when cancelling a new row led here;
    // the signals for that have been sent.
    if (row == m_current) return true;
    m_current = row;
    m_eof = false;
    scrolled();
    return true;
}

// Searches from the first row and stops at the first match. If nothing matches, the search itself
// does not move the row, but a pending edit has already been posted or dropped.
bool DataSet::locate(const QString& fieldName, const Value& v)
{
    requireOpen();
    checkBrowse();
    const int f = fieldIndex(fieldName);
    // The wanted value is converted as the field's own values are, so that both sides of the
    // comparison are of the same kind.
    const Value want = m_fields[size_t(f)].coerce(v);
    for (int r = 0; r < m_rowCount; ++r) {
        if (m_columns[size_t(f)].get(r) == want) {
            m_current = r;
            m_eof = false;
            scrolled();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- values

Value DataSet::value(int f) const
{
    // An unknown field or the lack of a current row gives a default Value, not an error.
    if (f < 0 || f >= fieldCount()) return {};
    if (isEditing()) return m_buffer[size_t(f)];
    if (m_current < 0) return {};
    return m_columns[size_t(f)].get(m_current);
}

// A refused value throws before the buffer is touched, so the earlier input stays. The stored
// columns are not changed until post(). Setting a value marks the row as modified even if it
// equals the old one.
void DataSet::setValue(int f, const Value& v)
{
    if (!isEditing()) throw DbError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(name()));
    const QString refused = m_fields[size_t(f)].refusal(v);
    if (!refused.isEmpty()) throw DbError(refused);
    m_buffer[size_t(f)] = m_fields[size_t(f)].coerce(v);
    m_modified = true;
    emit rowChanged(m_current);
    emit dataChange(f);
}

// Unlike value(), this does not check its arguments: row and field must both be in range.
Value DataSet::cell(int row, int f) const
{
    if (isEditing() && row == m_current) return m_buffer[size_t(f)];
    return m_columns[size_t(f)].get(row);
}

double DataSet::number(int row, int f) const
{
    if (isEditing() && row == m_current) return m_buffer[size_t(f)].toDouble();
    return m_columns[size_t(f)].number(row);
}

// Goes to the buffer as well when the row is being edited, because post() copies the whole buffer
// over the columns and views read the buffer meanwhile.
void DataSet::setCalculated(int row, int f, const Value& v)
{
    const Value c = m_fields[size_t(f)].coerce(v);
    m_columns[size_t(f)].set(row, c);
    if (isEditing() && row == m_current) m_buffer[size_t(f)] = c;
}

void DataSet::calc(int row)
{
    if (m_rules) m_rules->calcFields(*this, row);
}

// ---------------------------------------------------------------- changes

void DataSet::append()
{
    // The new row goes at the end, as nulls in the columns, and is made current before the rules
    // set its defaults, since those go through setValue(), which needs an editing state and a
    // buffer.
    requireOpen();
    checkBrowse();
    const int previous = m_current;
    for (ColumnStore& c : m_columns)
        c.appendNull();
    const int row = m_rowCount++;
    m_current = row;
    m_eof = false;
    m_buffer.assign(m_fields.size(), Value());
    m_oldRow.assign(m_fields.size(), Value());
    setState(State::Insert);
    emit rowInserted(row);
    emit currentRowChanged(row);
    try {
        if (m_rules) m_rules->newRecord(*this);
    } catch (...) {
        // Defaults that fail undo the whole append: the row goes, the earlier row is current
        // again, and the error reaches the caller.
        for (ColumnStore& c : m_columns)
            c.remove(row);
        --m_rowCount;
        m_current = previous;
        m_buffer.clear();
        setState(State::Browse);
        emit rowRemoved(row);
        emit currentRowChanged(m_current);
        throw;
    }
    m_modified = false; // the defaults are not the user's input
    emit afterScroll();
    emit dataChange(-1);
}

void DataSet::edit()
{
    requireOpen();
    if (isEditing()) return;
    // With no row to edit, editing means starting a new one.
    if (m_rowCount == 0) {
        append();
        return;
    }
    m_buffer.resize(m_fields.size());
    for (size_t f = 0; f < m_fields.size(); ++f)
        m_buffer[f] = m_columns[f].get(m_current);
    // The untouched copy supplies the OLD_ parameters: the key that finds the row and the values
    // it is checked against when written.
    m_oldRow = m_buffer;
    m_modified = false;
    setState(State::Edit);
}

// Binds by parameter name: a plain name takes the value being written, OLD_ the value as read, and
// UPTO_ the old time plus one millisecond, so 1000 is bound as 1001. On insert there is nothing
// read before, so OLD_ takes the new values too. A plain name that matches no field is bound to a
// default Value, while an unmatched OLD_ or UPTO_ is left unbound.
void DataSet::bindRow(Statement& st, bool insert)
{
    const std::vector<Value>& current = m_buffer;
    for (const QString& p : st.paramNames()) {
        if (p.startsWith(QLatin1String("OLD_"))) {
            const int f = indexOf(p.mid(4));
            if (f >= 0) st.setParam(p, insert ? current[size_t(f)] : m_oldRow[size_t(f)]);
        } else if (p.startsWith(QLatin1String("UPTO_"))) {
            const int f = indexOf(p.mid(5));
            if (f >= 0) st.setParam(p, Value::fromWallMs(m_oldRow[size_t(f)].wallMs() + 1));
        } else {
            const int f = indexOf(p);
            st.setParam(p, f >= 0 ? current[size_t(f)] : Value());
        }
    }
}

// Goes into the buffer, not the columns, so post() carries the stored values over with the rest.
// Columns that match no field are skipped.
void DataSet::takeReturned(const Statement& st)
{
    const auto& cols = st.columns();
    for (size_t c = 0; c < cols.size(); ++c) {
        const int f = indexOf(cols[c].name);
        if (f < 0 || m_fields[size_t(f)].calculated) continue;
        m_buffer[size_t(f)] = m_fields[size_t(f)].coerce(st.value(int(c)));
    }
}

// For rules to call from within a write, when what they add changes the row after its statement
// ran. Each attempt in runWrite() resets the flag at its start, so a call made before that is
// lost. It has an effect only where a refresh statement exists.
void DataSet::requireReread()
{
    m_rereadAfterWrite = true;
}

namespace
{
// A taken key is replaced up to 49 times. A lock conflict is retried up to 5 times after pauses of
// 40, 80, 120, 160 and 200 ms, 600 ms in all, during which the calling thread waits.
constexpr int kKeyTries = 50;
constexpr int kLockTries = 6;
constexpr int kLockPauseMs = 40;
} // namespace

// One write transaction: the row's statement, then what the owner adds within it, then the commit.
// A key taken by another workstation in the meantime is replaced by a fresh one; a row held for a moment
// by another workstation is tried again shortly. Anything else rolls back and reaches the caller.
void DataSet::runWrite(Write kind)
{
    if (!m_db) throw DbError::notConnected();
    m_db->ensureConnected();
    const int keyField = indexOf(m_write.key);
    // An insert has no earlier state to compare. For an update or delete, this condition makes the
    // statement miss a row that someone else has altered since it was read.
    const QString unchanged = kind == Write::Insert ? QString()
                                                    : unchangedSince(m_write.columns, m_write.key,
                                                                     m_write.unchecked, m_fields, m_oldRow);
    QString sql =
        kind == Write::Insert   ? insertStatement(m_write.table, m_write.columns, m_write.insertOnlyNull)
        : kind == Write::Update ? updateStatement(m_write.table, m_write.key, m_write.columns, unchanged)
                                : deleteStatement(m_write.table, m_write.key, unchanged);
    // The row comes back as stored (the server's triggers may have completed it) in the same round trip,
    // and tells whether a checked update or delete found it.
    const bool returning = !m_write.returning.isEmpty();
    // A delete needs just its key back, as proof that a row was hit.
    if (returning)
        sql += QStringLiteral("\nRETURNING ") +
               (kind == Write::Delete ? m_write.key : m_write.returning.join(QStringLiteral(", ")));
    int keyTries = 0, lockTries = 0;
    for (;;) {
        bool rowMissing = false;
        m_rereadAfterWrite = !returning;
        try {
            // Each attempt has its own transaction, and leaving the scope without a commit rolls
            // it back. The rules are therefore called again on every retry, and anything they
            // change outside the transaction happens again.
            TransactionScope scope(m_db->writeTransaction());
            Transaction& tra = scope.transaction();
            if (m_rules) {
                if (kind == Write::Delete)
                    m_rules->withinDeleteFirst(*this, tra);
                else
                    m_rules->withinPostFirst(*this, tra);
            }
            Statement st(*m_db, tra, sql, Statement::Prepare::Kept);
            bindRow(st, kind == Write::Insert);
            st.execute();
            if (returning) {
                rowMissing = kind != Write::Insert && !st.executedRow();
                if (!rowMissing && kind != Write::Delete) takeReturned(st);
            } else {
                rowMissing = kind != Write::Insert && st.affectedRows() == 0;
            }
            // The commit comes after the rules' own statements, so the row and their additions are
            // stored together or not at all.
            if (!rowMissing) {
                if (kind == Write::Delete && m_rules)
                    m_rules->withinDelete(*this, tra);
                else if (kind != Write::Delete && m_rules)
                    m_rules->withinPost(*this, tra);
                scope.commit();
                return;
            }
        } catch (const DbError& e) {
            // Rolled back by now: the scope ended before the error arrived here.
            const bool keyTaken = kind == Write::Insert && e.duplicateKey() && keyField >= 0 &&
                                  m_write.nextKey &&
                                  e.text().contains(QLatin1Char('"') + m_write.key + QStringLiteral("\" ="));
            // The error text must name the key column, as in "EVID" = for a key EVID; a duplicate
            // in some other unique column would not be cured by a new key and goes to the caller.
            if (keyTaken && ++keyTries < kKeyTries) {
                const qint64 tried = m_buffer[size_t(keyField)].toInt();
                const qint64 next = m_write.nextKey();
                // Taking at least the tried key plus one guarantees progress: if 120 was taken and
                // the source offers 118, the next attempt uses 121.
                m_buffer[size_t(keyField)] =
                    m_fields[size_t(keyField)].coerce(Value::fromInt(std::max(next, tried + 1)));
                continue;
            }
            if (e.lockConflict() && !e.connectionLost() && ++lockTries < kLockTries) {
                QThread::msleep(kLockPauseMs * lockTries);
                continue;
            }
            throw;
        }
        // Nothing matched (rolled back with the scope): tell.
        conflict(kind);
    }
}

// The row was gone or changed: the dataset leaves editing and shows the row as stored now (or drops it).
void DataSet::conflict(Write kind)
{
    // The key is saved first, since the old row is cleared next. This method always ends by
    // throwing, so the retry loop that calls it does not go round again.
    const Value key = m_oldRow[size_t(fieldIndex(m_write.key))];
    m_buffer.clear();
    m_oldRow.clear();
    setState(State::Browse);
    bool found = false;
    try {
        found = !m_write.refresh.isEmpty() ? reReadRow(m_current, key) : false;
        if (m_write.refresh.isEmpty()) {
            // Without a refresh statement the current values cannot be fetched, so this just finds
            // out whether the row still exists.
            const Value n = m_db->queryScalar(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ").arg(m_write.table, m_write.key) +
                QString::number(key.toInt()));
            found = n.toInt() > 0;
        }
    } catch (const DbError&) {
        found = true; // the row stays as it was read
    }
    const bool update = kind == Write::Update;
    if (!found) {
        const int row = m_current;
        for (ColumnStore& c : m_columns)
            c.remove(row);
        --m_rowCount;
        // The next row moves up into the gap, or the last one becomes current: after removing row
        // 4 of 5, index 3; after removing the sole row, -1.
        m_current = std::min(row, m_rowCount - 1);
        m_eof = m_rowCount == 0;
        emit rowRemoved(row);
        scrolled();
        throw DbError::rowConflict(DbError::Kind::RowGone,
                                   update ? DbError::Write::Update : DbError::Write::Delete);
    }
    calc(m_current);
    emit rowChanged(m_current);
    emit dataChange(-1);
    throw DbError::rowConflict(DbError::Kind::RowChanged,
                               update ? DbError::Write::Update : DbError::Write::Delete);
}

void DataSet::post()
{
    requireOpen();
    if (!isEditing()) return;
    if (m_rules)
        m_rules->beforePost(*this); // may throw SilentAbort or any error: nothing written, still editing
    const bool inserting = m_state == State::Insert;
    // Checked after the rules have run, so a rule that stops the post does so before this error
    // can arise.
    if (m_write.table.isEmpty() || (inserting && !m_write.canInsert) || (!inserting && !m_write.canUpdate))
        throw DbError(QStringLiteral("%1: this dataset cannot be modified").arg(name()));
    try {
        runWrite(inserting ? Write::Insert : Write::Update);
    } catch (const DbError& e) {
        // After most failures the dataset is still editing and the input is kept for another try.
        // After a row conflict it has already returned to browsing and the buffer is gone, so the
        // rules must check the state before they use it.
        if (m_rules) m_rules->postError(*this, e);
        throw;
    }
    // Written and committed: the row takes the values posted, then the stored state.
    for (size_t f = 0; f < m_fields.size(); ++f)
        m_columns[f].set(m_current, m_buffer[f]);
    // Read from the buffer, not from the old row: an insert may have been given another key while
    // it was being written.
    const Value key = m_buffer[size_t(fieldIndex(m_write.key))];
    m_buffer.clear();
    m_oldRow.clear();
    setState(State::Browse);
    try {
        // Needed when the write returned no values or a rule asked for it; otherwise the buffer
        // already held the row as stored.
        if (m_rereadAfterWrite && !m_write.refresh.isEmpty()) reReadRow(m_current, key);
    } catch (const DbError&) {
        // The change is committed; a failed re-read leaves the posted values.
        calc(m_current);
        emit rowChanged(m_current);
        throw;
    }
    calc(m_current);
    emit rowChanged(m_current);
    emit afterPost();
    emit dataChange(-1);
}

// A new row is taken out of the columns again. For an edit, dropping the buffer is enough, because
// typed values had not reached the columns.
void DataSet::cancel()
{
    if (!isEditing()) return;
    if (m_state == State::Insert) {
        const int row = m_current;
        for (ColumnStore& c : m_columns)
            c.remove(row);
        --m_rowCount;
        m_current = std::min(row, m_rowCount - 1);
        m_buffer.clear();
        m_oldRow.clear();
        setState(State::Browse);
        emit rowRemoved(row);
        scrolled();
        return;
    }
    m_buffer.clear();
    m_oldRow.clear();
    setState(State::Browse);
    emit rowChanged(m_current);
    emit dataChange(-1);
}

void DataSet::remove()
{
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_rowCount == 0)
        throw DbError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(name()));
    // A pending edit is posted before the delete, so the old values collected below are the ones
    // now stored; if that post fails, nothing is deleted.
    checkBrowse();
    if (m_rules) m_rules->beforeDelete(*this);
    if (m_write.table.isEmpty() || !m_write.canDelete)
        throw DbError(QStringLiteral("%1: this dataset cannot be modified").arg(name()));
    m_oldRow.resize(m_fields.size());
    for (size_t f = 0; f < m_fields.size(); ++f)
        m_oldRow[f] = m_columns[f].get(m_current);
    // The buffer is filled as well because bindRow() reads plain parameters from it, though the
    // state stays Browse.
    m_buffer = m_oldRow;
    try {
        runWrite(Write::Delete);
    } catch (...) {
        m_buffer.clear();
        m_oldRow.clear();
        throw;
    }
    m_buffer.clear();
    m_oldRow.clear();
    const int row = m_current;
    // The row leaves the columns only after the delete is committed, so a failed delete that is no
    // row conflict leaves the view as it was.
    for (ColumnStore& c : m_columns)
        c.remove(row);
    --m_rowCount;
    m_current = std::min(row, m_rowCount - 1);
    m_eof = m_rowCount == 0;
    emit rowRemoved(row);
    emit afterDelete();
    scrolled();
}

// Adds a row that came from elsewhere, opening the dataset first if it is closed; nothing is
// written to the database. Values are taken in field order, and fields beyond the end of the list
// get a default Value. The current row does not move, except that the first row of an empty
// dataset becomes current.
void DataSet::appendFetched(const std::vector<Value>& values)
{
    if (!isOpen()) {
        for (ColumnStore& c : m_columns)
            c.clear();
        m_rowCount = 0;
        m_current = -1;
        m_eof = true;
        m_buffer.clear();
        setState(State::Browse);
        emit reset();
    }
    checkBrowse();
    for (size_t f = 0; f < m_fields.size(); ++f)
        m_columns[f].append(f < values.size() ? m_fields[f].coerce(values[f]) : Value());
    const int row = m_rowCount++;
    calc(row);
    emit rowInserted(row);
    if (m_current < 0) {
        m_current = row;
        m_eof = false;
        emit currentRowChanged(row);
    }
}

void DataSet::removeRow(int row)
{
    setCurrentRow(row);
    remove();
}

void DataSet::refreshCurrent()
{
    requireOpen();
    if (m_current < 0 || m_write.refresh.isEmpty()) return;
    checkBrowse();
    // The key is read after the pending edit is settled. A row that is no longer found stays in
    // view with the values it had.
    if (reReadRow(m_current, m_columns[size_t(fieldIndex(m_write.key))].get(m_current))) calc(m_current);
    emit rowChanged(m_current);
    emit dataChange(-1);
}

// Counts the column stores alone, not the edit buffer or the old row.
std::size_t DataSet::bytesUsed() const
{
    std::size_t n = 0;
    for (const ColumnStore& c : m_columns)
        n += c.bytesUsed();
    return n;
}

} // namespace kel
