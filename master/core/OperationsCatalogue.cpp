/*
 * Guards the operations catalogue as the rules of qryOperacije: a new row gets its key, a post has
 * its norm checked, and a deletion is refused once the operation has been recorded. Each of the
 * three first stops an employee without the catalogue right. The dataset itself belongs to the
 * data module.
 */
#include "master/core/OperationsCatalogue.h"

#include "data/core/DataModule.h"
#include "kernel/core/Prompt.h"
#include "recording/core/NormHours.h"

namespace kel
{

QString inUseText(const QString& lead, qint64 count)
{
    return lead + QString::number(count) + QStringLiteral(" puta.\r\nBrisanje nije dozvoljeno!");
}

OperationsCatalogue::OperationsCatalogue(DataModule& dm, Prompt& prompt) : m_dm(dm), m_prompt(prompt)
{
    dm.qryOperacije.setRules(this);
}

DataSet& OperationsCatalogue::dataSet() const
{
    return m_dm.qryOperacije;
}

void OperationsCatalogue::qryOperacijeNewRecord(DataSet& ds)
{
    if (!mayEdit()) abortSilently();
    ds.setValue(QStringLiteral("OPID"), Value::fromInt(m_dm.nextKey(kNextOpid)));
}

void OperationsCatalogue::qryOperacijeBeforePost(DataSet& ds)
{
    // The norms set the pay: only the catalogue's keeper writes them.
    if (!mayEdit()) abortSilently();
    const FieldDef& f = ds.fieldByName(QStringLiteral("NORMA"));
    const Value norm = ds.value(QStringLiteral("NORMA"));
    std::optional<qint64> units;
    // The check works on whole units at the field's scale: at scale 2 a norm of 12.50 becomes
    // 1250. A null norm goes in as nullopt and is left to the check.
    if (!norm.isNull()) units = norm.toDecimal(f.scale).units;
    const CatalogueNormCheck check = checkCatalogueNorm(units, f.scale);
    if (check.rejected) {
        m_prompt.error(normMustBePositiveText());
        // The post is not stopped here; the row goes on with the norm the check gave.
        ds.setValue(QStringLiteral("NORMA"), Value::fromDecimal(check.units, f.scale));
    }
}

void OperationsCatalogue::qryOperacijeBeforeDelete(DataSet& ds)
{
    if (!mayEdit()) abortSilently();
    const qint64 opid = ds.value(QStringLiteral("OPID")).toInt();
    // A P1 user reads only his own operation records: the server counts the others' for him.
    const QString sql =
        m_dm.FIBDatabase.readsThroughViews()
            ? QStringLiteral("select broj from broj_zapisa('OPERACIJE', %1)").arg(opid)
            : QStringLiteral(" select count(*) from evid_operacija where opid=") + QString::number(opid);
    const qint64 count = m_dm.QueryScalar(sql).toInt();
    if (count > 0) {
        m_prompt.warning(inUseText(QStringLiteral("Ova operacija je evidentirana "), count));
        abortSilently();
    }
}

} // namespace kel
