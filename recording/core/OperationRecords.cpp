#include "recording/core/OperationRecords.h"

#include "data/core/DataModule.h"
#include "kernel/core/Prompt.h"
#include "recording/core/EntryInput.h"
#include "recording/core/NormHours.h"

#include <cmath>

namespace kel
{

namespace
{

const char* const kNormOfOperation = " select norma from operacije where opid = ";

// The largest fixed-point money value (four decimals in a signed 64-bit integer) that quantity × norm may
// reach.
constexpr long double kMaxMoney = 922337203685477.5807L;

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
    ops.close();
    ops.setParam(QStringLiteral("EVID"),
                 Value::fromInt(m_dm.qryEvidVremena.value(QStringLiteral("EVID")).toInt()));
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

    // The norm as the catalogue holds it now; later changes of the catalogue leave this record alone.
    const Value norm = m_dm.QueryScalar(QLatin1String(kNormOfOperation) + QString::number(opid.toInt()));
    ds.setValue(QStringLiteral("NORMA"), norm);
    const std::optional<qint64> normUnits =
        norm.isNull() ? std::nullopt : std::optional<qint64>(norm.toDecimal(2).units);

    if (normUnits && roundHalfEvenToWhole(*normUnits, 2) >= 1) {
        // quantity × norm must fit the four-decimal money value it is rounded to.
        const long double product = (static_cast<long double>(corrected.units) / 1000.0L) *
                                    (static_cast<long double>(*normUnits) / 100.0L);
        if (std::fabs(product) > kMaxMoney) throw DbError(QStringLiteral("Floating point overflow"));
    }
    ds.setValue(QStringLiteral("ZARADJENO_SATI"),
                Value::fromDouble(operationNormHours(corrected.units, 3, normUnits, 2)));
}

void OperationRecords::withinPost(DataSet& ds, Transaction& tra)
{
    const bool inserting = ds.state() == DataSet::State::Insert;
    DayRecords::reclassify(*ds.database(), tra, ds.value(QStringLiteral("EVID")).toInt(),
                           inserting && m_dayShown ? &*m_dayShown : nullptr);
}

void OperationRecords::withinDelete(DataSet& ds, Transaction& tra)
{
    DayRecords::reclassify(*ds.database(), tra, ds.value(QStringLiteral("EVID")).toInt());
}

void OperationRecords::reconcileDay(qint64 evid)
{
    // A record being edited keeps its edit (its save divides the hours again anyway).
    DataSet& time = m_dm.qryEvidVremena;
    if (!time.isOpen() || time.isEmpty() || time.currentRow() < 0 || time.isEditing()) return;
    if (time.value(QStringLiteral("EVID")).toInt() != evid) return;
    time.refreshCurrent();
}

} // namespace kel
