#include "recording/core/OperationRecords.h"

#include "data/core/DataModule.h"
#include "kernel/core/Prompt.h"
#include "recording/core/EntryInput.h"
#include "recording/core/NormHours.h"

#include <utility>

namespace kel
{

namespace
{

const char* const kNormOfOperation = " select norma from operacije where opid = ";

std::optional<qint64> optionalInt(const Value& v)
{
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}

} // namespace

OperationRecords::OperationRecords(DataModule& dm, Prompt& prompt, QObject* parent)
    : QObject(parent), m_dm(dm), m_prompt(prompt)
{
    DataSet& ops = dm.qryEvidOperacija;
    ops.setRules(this);
    connect(&dm.qryEvidVremena, &DataSet::afterScroll, this, &OperationRecords::followTimeRecord);
    // A record just stored for the first time has its key now, and still no operations.
    connect(&dm.qryEvidVremena, &DataSet::afterPost, this, [this] {
        if (!m_followingNewRecord) return;
        m_followingNewRecord = false;
        m_justStored = m_dm.qryEvidVremena.value(QStringLiteral("EVID")).toInt();
        followTimeRecord();
    });
    connect(&ops, &DataSet::afterPost, this,
            [this] { reconcileDay(m_dm.qryEvidOperacija.value(QStringLiteral("EVID")).toInt()); });
    connect(&ops, &DataSet::afterDelete, this,
            [this] { reconcileDay(m_dm.qryEvidVremena.value(QStringLiteral("EVID")).toInt()); });
}

DataSet& OperationRecords::dataSet() const
{
    return m_dm.qryEvidOperacija;
}

void OperationRecords::followTimeRecord()
{
    DataSet& ops = m_dm.qryEvidOperacija;
    const DataSet& time = m_dm.qryEvidVremena;
    ops.close();
    ops.setParam(QStringLiteral("EVID"), Value::fromInt(time.value(QStringLiteral("EVID")).toInt()));
    // A record not stored yet, or just stored, has no operations: nothing to read.
    m_followingNewRecord = time.state() == DataSet::State::Insert;
    if (m_followingNewRecord || m_justStored == time.value(QStringLiteral("EVID")).toInt()) {
        m_justStored = 0;
        ops.openEmpty();
        return;
    }
    ops.open();
}

std::exception_ptr OperationRecords::addOperation(int opid, qint64 quantityUnits, const QString& note)
{
    DataSet& ops = dataSet();
    ops.append();
    try {
        ops.setValue(QStringLiteral("OPID"), Value::fromInt(opid));
        ops.setValue(QStringLiteral("KOLICINA"), Value::fromDecimal(quantityUnits, 3));
        ops.setValue(QStringLiteral("NAPOMENA"), Value::fromText(note));
        ops.post();
    } catch (const DbError& e) {
        if (ops.state() != DataSet::State::Insert) return std::current_exception();
        const qint64 evid = ops.value(QStringLiteral("EVID")).toInt();
        ops.cancel();
        const bool dayGone =
            e.has(dberr::ForeignKey) && e.text().contains(QLatin1String("FK_EVID_OPERACIJA_EVID_VREMENA"));
        if (dayGone || dynamic_cast<const DayRecordReplaced*>(&e)) showStoredDays();
        // The database's own keys refused it: said in the words of the workshop.
        if (dayGone) throw DayRecordGone(evid);
        if (e.has(dberr::ForeignKey) && e.text().contains(QLatin1String("FK_EVID_OPERACIJA_OPERACIJE")))
            throw DbError(
                QStringLiteral("Operacija %1 je u medjuvremenu obrisana iz sifarnika na drugoj radnoj "
                               "stanici. Operacija nije zapamcena.")
                    .arg(opid));
        throw;
    } catch (...) {
        // Not written (the operation and its day's hours are stored together or not at all): the half-made
        // row leaves the grid.
        if (ops.state() == DataSet::State::Insert) {
            ops.cancel();
            throw;
        }
        // Stored, and only what followed failed.
        return std::current_exception();
    }
    return nullptr;
}

void OperationRecords::showStoredDays()
{
    DataSet& time = m_dm.qryEvidVremena;
    if (!time.isOpen() || time.isEditing()) return;
    try {
        time.close();
        time.open();
    } catch (const DbError&) {
        // the refusal's own message says enough
    }
}

void OperationRecords::newRecord(DataSet& ds)
{
    if (!m_employee) abortSilently();
    if (!m_dm.qryEvidVremena.isOpen()) return;
    // A database that divides its days gives the new operation its key when it is stored.
    if (!m_dm.FIBDatabase.dividesDays())
        ds.setValue(QStringLiteral("EOID"), Value::fromInt(m_dm.nextKey(kNextEoid)));
    const DataSet& time = m_dm.qryEvidVremena;
    ds.setValue(QStringLiteral("EVID"), time.value(QStringLiteral("EVID")));
    // The day as read from the database (not an edit in progress).
    m_dayShown.reset();
    if (const int row = time.currentRow(); row >= 0 && time.state() != DataSet::State::Insert) {
        const Value owner = time.cell(row, time.fieldIndex(QStringLiteral("ZAPID")));
        const Value stamp = time.cell(row, time.fieldIndex(QStringLiteral("VREME")));
        if (!owner.isNull() && !stamp.isNull()) m_dayShown = DayShown{owner.toInt(), stamp.wallMs()};
    }
    ds.setValue(QStringLiteral("KOLICINA"), Value::fromInt(0));
}

void OperationRecords::beforePost(DataSet& ds)
{
    // Operations are written only while someone is logged in.
    if (!m_employee) abortSilently();
    const Value opid = ds.value(QStringLiteral("OPID"));
    if (operationIdMissing(optionalInt(opid))) {
        m_prompt.error(operationRequiredText());
        abortSilently();
    }

    const Value quantity = ds.value(QStringLiteral("KOLICINA"));
    const QuantityCorrection corrected = correctQuantity(
        quantity.isNull() ? std::nullopt : std::optional<qint64>(quantity.toDecimal(3).units));
    if (corrected.negative) m_prompt.error(negativeQuantityText());
    if (quantity.isNull() || corrected.negative)
        ds.setValue(QStringLiteral("KOLICINA"), Value::fromDecimal(corrected.units, 3));

    // The norm as the catalogue holds it now; later changes of the catalogue leave this record alone. A
    // database that divides its days takes it itself when it stores the record: the catalogue as loaded
    // serves only the checks and the values shown until the stored ones come back.
    const Value norm =
        m_dm.FIBDatabase.dividesDays()
            ? loadedNorm(int(opid.toInt()))
            : m_dm.QueryScalar(QLatin1String(kNormOfOperation) + QString::number(opid.toInt()));
    ds.setValue(QStringLiteral("NORMA"), norm);
    const std::optional<qint64> normUnits =
        norm.isNull() ? std::nullopt : std::optional<qint64>(norm.toDecimal(2).units);

    if (!normProductFits(corrected.units, 3, normUnits, 2))
        throw DbError(QStringLiteral("Floating point overflow"));
    ds.setValue(QStringLiteral("ZARADJENO_SATI"),
                Value::fromDouble(operationNormHours(corrected.units, 3, normUnits, 2)));
}

void OperationRecords::withinPost(DataSet& ds, Transaction& tra)
{
    const bool inserting = ds.state() == DataSet::State::Insert;
    const qint64 evid = ds.value(QStringLiteral("EVID")).toInt();
    const DayShown* shown = inserting && m_dayShown ? &*m_dayShown : nullptr;
    if (ds.database()->dividesDays())
        readDividedDay(*ds.database(), tra, evid, shown);
    else
        DayRecords::reclassify(*ds.database(), tra, evid, shown);
}

void OperationRecords::withinDelete(DataSet& ds, Transaction& tra)
{
    const qint64 evid = ds.value(QStringLiteral("EVID")).toInt();
    if (ds.database()->dividesDays())
        readDividedDay(*ds.database(), tra, evid, nullptr);
    else
        DayRecords::reclassify(*ds.database(), tra, evid);
}

void OperationRecords::readDividedDay(Database& db, Transaction& tra, qint64 evid, const DayShown* shown)
{
    m_dividedDay.clear();
    Statement st(db, tra, DataModule::evidVremenaRefreshSql().join(QLatin1Char('\n')),
                 Statement::Prepare::Kept);
    st.setParam(QStringLiteral("OLD_EVID"), Value::fromInt(evid));
    st.execute();
    if (!st.executedRow()) throw DayRecordGone(evid);
    QHash<QString, Value> day;
    const auto& cols = st.columns();
    for (size_t c = 0; c < cols.size(); ++c)
        day.insert(cols[c].name, st.value(int(c)));
    // Under this key is the record the window showed: the same employee, the same moment.
    const Value owner = day.value(QStringLiteral("ZAPID"));
    const Value stamp = day.value(QStringLiteral("VREME"));
    if (shown && (owner.isNull() || owner.toInt() != shown->zapid || stamp.isNull() ||
                  stamp.wallMs() != shown->wallMs))
        throw DayRecordReplaced(evid);
    m_dividedDay = day;
}

Value OperationRecords::loadedNorm(int opid) const
{
    const DataSet& catalogue = m_dm.qryOperacije;
    if (!catalogue.isOpen()) return {};
    const int fId = catalogue.fieldIndex(QStringLiteral("OPID"));
    const int fNorm = catalogue.fieldIndex(QStringLiteral("NORMA"));
    for (int r = 0; r < catalogue.rowCount(); ++r) {
        const Value id = catalogue.cell(r, fId);
        if (!id.isNull() && id.toInt() == opid) return catalogue.cell(r, fNorm);
    }
    return {};
}

void OperationRecords::reconcileDay(qint64 evid)
{
    const QHash<QString, Value> divided = std::exchange(m_dividedDay, {});
    // A record being edited keeps its edit (its save divides the hours again anyway).
    DataSet& time = m_dm.qryEvidVremena;
    if (!time.isOpen() || time.isEmpty() || time.currentRow() < 0 || time.isEditing()) return;
    if (time.value(QStringLiteral("EVID")).toInt() != evid) return;
    // The day as stored with the operation, read inside its transaction.
    if (!divided.isEmpty() && divided.value(QStringLiteral("EVID")).toInt() == evid) {
        time.takeStoredRow(time.currentRow(), divided);
        return;
    }
    time.refreshCurrent();
}

} // namespace kel
