/*
 * Describes the data sets through which the program reads and writes its tables: fields with
 * labels and formats, the SELECT where it is fixed, and for the writable ones the table, key and
 * columns of a write. They all work on the one connection, FIBDatabase, which the caller opens
 * after construction. An insert gets its key from nextKey(), either directly or through the
 * callback in the write description. When a lost connection is found again, a queued call reads
 * the open views anew and puts each back on its row.
 */
#include "data/core/DataModule.h"
#include "data/core/TransactionScope.h"

namespace kel
{

namespace
{

// Sets neither a size nor a scale, so text and decimal fields go through text() and dec() below.
// Labels are read as UTF-8, names and formats as Latin-1.
FieldDef f(const char* name, FieldKind kind, const char* label = "", const char* display = "",
           const char* edit = "")
{
    FieldDef d;
    d.name = QString::fromLatin1(name);
    d.kind = kind;
    d.label = QString::fromUtf8(label);
    d.displayFormat = QString::fromLatin1(display);
    d.editFormat = QString::fromLatin1(edit);
    return d;
}
FieldDef text(const char* name, int size, const char* label = "")
{
    FieldDef d = f(name, FieldKind::Text, label);
    d.size = size;
    return d;
}
// The scale is the number of digits after the decimal point: a quantity of scale 3 holds 1.250 as
// 1250. It should agree with the column or with the expression in the SELECT.
FieldDef dec(const char* name, int scale, const char* label = "", const char* display = "",
             const char* edit = "")
{
    FieldDef d = f(name, FieldKind::Decimal, label, display, edit);
    d.scale = scale;
    return d;
}

constexpr auto I16 = FieldKind::Int16;
constexpr auto I32 = FieldKind::Int32;
constexpr auto DBL = FieldKind::Double;
constexpr auto TS = FieldKind::Timestamp;

// Three sections between semicolons, in the usual order of such masks: positive, negative and
// zero. The last has no 0 placeholder, so it forces no digit.
const char* const kHours = "#,##0.00;-#,##0.00;#,###.##";
const char* const kMoney = "###,###,##0.00;-###,###,##0.00;###,###,###.##";

} // namespace

// Takes one of two ways, depending on the rights the connection works with: a stored procedure on
// the server, or a generator moved from here. The connection must be open, and the result has to
// fit an int although the database counts in 64 bits.
int DataModule::nextKey(const KeySource& source)
{
    if (FIBDatabase.hasServerRights()) {
        TransactionScope scope(FIBDatabase.writeTransaction());
        Statement st(FIBDatabase, scope.transaction(), QStringLiteral("EXECUTE PROCEDURE NOVI_KLJUC(:T)"));
        st.setParam(QStringLiteral("T"), Value::fromText(QLatin1String(source.table)));
        st.execute();
        // The key is copied out of the statement before the scope is committed.
        const int key = int(st.value(0).toInt());
        scope.commit();
        return key;
    }
    // The source's query gives the largest key plus one, so one is taken off to get the largest
    // key in use.
    const qint64 highest = QueryScalar(QLatin1String(source.highestPlusOne)).toInt() - 1;
    // With a highest key of 120 and the generator at 100, the step is 20 + 1 and the key 121. With
    // the generator at 130 the difference is negative, MAXVALUE makes it 0 and the key is 131. If
    // two workstations both see 100 and both step by 21, they get 121 and 142: a gap, but no
    // duplicate. Gaps also stay when the insert is given up, since a rollback does not move a
    // generator back.
    try {
        // One step of at least 1 that lands past `highest`: the value returned is handed out to nobody
        // else, also while other workstations take keys. Fixed names only.
        return int(
            FIBDatabase
                .queryScalar(QStringLiteral("SELECT GEN_ID(%1, MAXVALUE(CAST(:H AS BIGINT) - GEN_ID(%1, 0), "
                                            "0) + 1) FROM RDB$DATABASE")
                                 .arg(QLatin1String(source.generator)),
                             {{QStringLiteral("H"), Value::fromInt(highest)}})
                .toInt());
    } catch (const DbError& e) {
        // Only a missing generator leads on to the older way below; every other error goes to the
        // caller.
        if (!e.has(dberr::GeneratorMissing)) throw;
    }
    // This number is not reserved: until the row is stored, another workstation can be given the
    // same one.
    return int(highest + 1);
}

// The total is made in the SELECT and is not a stored column. In SQL one null among the seven
// terms makes the whole sum null.
QStringList DataModule::evidVremenaSelectSql()
{
    return {
        QStringLiteral("SELECT EVID_VREMENA.*, REDOVNI_SATI + PREKOVREMENI_SATI + DODATNI_SATI + SATI_BOL + "
                       "SATI_GOD + SATI_ODS + SATI_PR AS UKUP_SATI"),
        QStringLiteral("FROM EVID_VREMENA")};
}

// Built from the same SELECT, so that a refreshed row has the same columns as the view, the total
// included. :OLD_EVID is the key the row had when it was read.
QStringList DataModule::evidVremenaRefreshSql()
{
    return evidVremenaSelectSql() << QStringLiteral("WHERE EVID_VREMENA.EVID = :OLD_EVID");
}

// Runs no SQL, as the connection is not open yet. TableDataSet, qryEvidVremena and qryIzvZap get
// no SELECT here, so whoever uses them must set one before opening them.
DataModule::DataModule(QObject* parent)
    : QObject(parent), TableDataSet(QStringLiteral("TableDataSet"), &FIBDatabase, this),
      qryLoged(QStringLiteral("qryLoged"), &FIBDatabase, this),
      qryEvidVremena(QStringLiteral("qryEvidVremena"), &FIBDatabase, this),
      qryEvidOperacija(QStringLiteral("qryEvidOperacija"), &FIBDatabase, this),
      qryOperacije(QStringLiteral("qryOperacije"), &FIBDatabase, this),
      qryKorisnici(QStringLiteral("qryKorisnici"), &FIBDatabase, this),
      qryIzvZap(QStringLiteral("qryIzvZap"), &FIBDatabase, this)
{
    // The views are read again once the action that found the server back has finished.
    FIBDatabase.onReattached = [this] {
        // Queued, so it runs from the event loop and not in the middle of the statement that
        // noticed the reconnection. Because this is the context object, the call is dropped if the
        // module is destroyed first. A process without a running event loop never gets to it.
        QMetaObject::invokeMethod(
            this, [this] { reopenViews(); }, Qt::QueuedConnection);
    };

    // ---- TableDataSet: the period overview; delete only.
    {
        FieldDef uk = f("UkupnaZarada", DBL, "Ukupna zarada", kMoney);
        // The value is worked out in the program, so no column of this name is expected from the
        // SELECT.
        uk.calculated = true;
        TableDataSet.setFields({
            f("EVID", I32),
            f("ZAPID", I16),
            text("NAZIV", 50, "Zaposleni"),
            f("VREME", TS, "Vreme", "dd.mm.yyyy hh:mm AMPM"),
            f("RADIO_SATI", I16, "Radio sati"),
            f("RADIO_MINUTA", I16, "Radio minuta"),
            f("REDOVNI_SATI", DBL, "Redovni sati", kHours, "0.00"),
            f("PREKOVREMENI_SATI", DBL, "Prekovremeni sati", kHours, "0.00"),
            f("DODATNI_SATI", DBL, "Dodatni sati", kHours, "0.00"),
            f("OPID", I32),
            text("OPERACIJA", 50, "Operacija"),
            dec("KOLICINA", 3, "Uradjeno kom", "#,##0.###", "0.000"),
            f("ZARADJENO_SATI", DBL, "Norma sati", kHours, "0.00"),
            dec("UKUP_SATI", 2, "Ukupno sati", "#,##0.00"),
            dec("VREDNOST_SATA", 2, "Vred. sata", "###,##0.00"),
            dec("NORMA", 2, "Norma (sec)"),
            dec("VRED_ZARADE", 4, "Vred. zarade", "###,###,##0.00"),
            f("SATI_GOD", DBL, "Sati god. odm.", kHours),
            f("SATI_BOL", DBL, "Sati bolovanja", kHours),
            f("SATI_ODS", DBL, "Sati odsustva", kHours),
            f("SATI_PR", DBL, "Sati praznika", kHours),
            dec("VRED_BOL", 4, "Vred. bolovanja", kMoney),
            dec("VRED_GOD", 4, "Vred. god. odm.", kMoney),
            dec("VRED_ODS", 4, "Vred. odsustva", kMoney),
            dec("VRED_OT", 4, "Vred. prekov. rada", kMoney),
            dec("VRED_PR", 4, "Vred. praznika", kMoney),
            uk,
            dec("FIKSNI_DEO", 2, "Fiksni deo", kMoney),
        });
        // The view shows columns that EVID_VREMENA does not have, such as the employee's name and
        // the operation, so rows are not written back from it. Deleting needs only the table and
        // the key.
        DataSet::WriteSpec w;
        w.table = QStringLiteral("EVID_VREMENA");
        w.key = QStringLiteral("EVID");
        w.canInsert = false;
        w.canUpdate = false;
        TableDataSet.setWriteSpec(w);
    }

    // ---- qryLoged: the logged-in employee.
    qryLoged.setFields({f("ZAPID", I16), text("NAZIV", 50), text("USERNAME", 20), text("USERPASS", 128),
                        f("P1", I16), f("P2", I16), f("P3", I16)});
    // :UN must be set before opening. There is no write description, so reopenViews() falls back
    // on the first field, ZAPID, as the key.
    qryLoged.setSelectSql({QStringLiteral("SELECT *"), QStringLiteral("FROM ZAPOSLENI "),
                           QStringLiteral("WHERE USERNAME = :UN")});

    // ---- qryEvidVremena: time records.
    qryEvidVremena.setFields({
        f("EVID", I32),
        f("ZAPID", I16, "Zaposleni"),
        f("VREME", TS, "Vreme"),
        f("RADIO_SATI", I16, "Radio sati"),
        f("RADIO_MINUTA", I16, "Radio minuta"),
        f("REDOVNI_SATI", DBL, "Redovni sati", kHours),
        f("PREKOVREMENI_SATI", DBL, "Prekovremeni", kHours),
        f("DODATNI_SATI", DBL, "Dodatni", kHours),
        dec("UKUP_SATI", 2, "Ukupno sati", kHours),
        f("SATI_GOD", DBL, "Sati god. odm.", kHours),
        f("SATI_BOL", DBL, "Sati bolovanja", kHours),
        f("SATI_ODS", DBL, "Sati odsustva", kHours),
        f("ZARADJENI_SATI", DBL, "", kHours),
        f("SATI_PR", DBL, "Sati praznika", kHours),
        dec("FIKSNI_DEO", 2, "", kMoney),
    });
    {
        // Lists the stored columns only. UKUP_SATI is a field of the view but is computed, so
        // writing it would fail.
        DataSet::WriteSpec w;
        w.table = QStringLiteral("EVID_VREMENA");
        w.key = QStringLiteral("EVID");
        w.columns = QStringList{"EVID",
                                "ZAPID",
                                "VREME",
                                "RADIO_SATI",
                                "RADIO_MINUTA",
                                "REDOVNI_SATI",
                                "PREKOVREMENI_SATI",
                                "DODATNI_SATI",
                                "SATI_GOD",
                                "SATI_BOL",
                                "SATI_ODS",
                                "ZARADJENI_SATI",
                                "SATI_PR",
                                "FIKSNI_DEO"};
        w.refresh = evidVremenaRefreshSql();
        // The record as stored: on a database that divides its days the hour kinds come back with it.
        w.returning = w.columns;
        // Added to the returned columns alone, after the copy, so that the total comes back with
        // the saved row but is never written. The sum must stay the same as the one in
        // evidVremenaSelectSql(), or the total would change on the next refresh.
        w.returning << QStringLiteral(
            "REDOVNI_SATI + PREKOVREMENI_SATI + DODATNI_SATI + SATI_BOL + SATI_GOD + "
            "SATI_ODS + SATI_PR AS UKUP_SATI");
        // The hour kinds and the norm hours follow the stored operations; the recording room divides them
        // again inside every write of the record.
        w.unchecked = QStringList{"REDOVNI_SATI", "PREKOVREMENI_SATI", "DODATNI_SATI", "ZARADJENI_SATI"};
        // Called when a key is needed and not now, so it follows the rights the connection has at
        // that moment. The callback holds this, which is sound because the data set is a member of
        // the module.
        w.nextKey = [this] { return nextKey(kNextEvid); };
        qryEvidVremena.setWriteSpec(w);
    }

    // ---- qryEvidOperacija: operations of the current time record.
    qryEvidOperacija.setFields({
        f("EOID", I32),
        f("OPID", I32, "Operacija"),
        dec("KOLICINA", 3, "Kolicina", "###0.###"),
        // Norm hours carry the division by 3600 in full; shown as every other hour column is.
        f("ZARADJENO_SATI", DBL, "Norma sati", kHours),
        f("EVID", I32),
        dec("NORMA", 2, "Norma (sek)", "######0.##"),
        text("NAPOMENA", 50, "Napomena"),
    });
    // Ordered by key, so the operations keep a fixed order each time the day is read and row 0 is
    // the one with the lowest key.
    qryEvidOperacija.setSelectSql({QStringLiteral("SELECT *"), QStringLiteral("FROM EVID_OPERACIJA"),
                                   QStringLiteral("WHERE EVID = :EVID"), QStringLiteral("ORDER BY EOID")});
    {
        DataSet::WriteSpec w;
        w.table = QStringLiteral("EVID_OPERACIJA");
        w.key = QStringLiteral("EOID");
        // DODATNI_SATI has no field: an insert writes null, an update leaves the stored value.
        w.columns = QStringList{"EOID", "OPID", "KOLICINA", "NORMA", "ZARADJENO_SATI", "EVID", "NAPOMENA"};
        w.insertOnlyNull = QStringList{"DODATNI_SATI"};
        // Finds the row by its old key alone, without the day, so it works whatever :EVID the view
        // was opened with.
        w.refresh = QStringList{"SELECT *", "FROM EVID_OPERACIJA", "WHERE EOID = :OLD_EOID"};
        w.returning = w.columns;
        w.nextKey = [this] { return nextKey(kNextEoid); };
        qryEvidOperacija.setWriteSpec(w);
    }

    // ---- qryOperacije: the catalogue.
    qryOperacije.setFields(
        {f("OPID", I32, "ID"), text("NAZIV", 50, "Naziv"), dec("NORMA", 2, "Norma (sek)", "######0.##")});
    qryOperacije.setSelectSql(
        {QStringLiteral("SELECT *"), QStringLiteral("FROM OPERACIJE"), QStringLiteral("ORDER BY NAZIV")});
    {
        // Names no returned columns, unlike the time records and operations; the stored row is
        // described by the refresh query.
        DataSet::WriteSpec w;
        w.table = QStringLiteral("OPERACIJE");
        w.key = QStringLiteral("OPID");
        w.columns = QStringList{"OPID", "NAZIV", "NORMA"};
        w.refresh = QStringList{"SELECT *", "FROM OPERACIJE", "WHERE OPID = :OLD_OPID"};
        w.nextKey = [this] { return nextKey(kNextOpid); };
        qryOperacije.setWriteSpec(w);
    }

    // ---- qryKorisnici: employees.
    qryKorisnici.setFields({
        f("ZAPID", I16),
        text("NAZIV", 50, "Ime i prezime"),
        text("USERNAME", 20, "Korisnicko ime"),
        text("USERPASS", 128, "Lozinka"),
        f("P1", I16),
        f("P2", I16),
        f("P3", I16),
        dec("VREDNOST_SATA", 2, "Vred. sata", kMoney),
        dec("VRDNOST_SATA_GOD", 2, "Vred. sata god.odm", kMoney),
        dec("VRDNOST_SATA_BOL", 2, "Vred. sata bol.", kMoney),
        dec("VRDNOST_SATA_ODS", 2, "Vred. sata ods.", kMoney),
        dec("VRDNOST_SATA_OT", 2, "Vred. prekovrem. sata", kMoney),
        dec("VRDNOST_SATA_PR", 2, "Vred. sata praz.", kMoney),
        dec("FIKSNI_DEO", 2, "Fiksni deo", kMoney),
        text("KOMENTAR", 200, "Napomena"),
    });
    qryKorisnici.setSelectSql(
        {QStringLiteral("SELECT *"), QStringLiteral("FROM ZAPOSLENI "), QStringLiteral("ORDER BY NAZIV")});
    {
        DataSet::WriteSpec w;
        w.table = QStringLiteral("ZAPOSLENI");
        w.key = QStringLiteral("ZAPID");
        // These names go into the SQL as they stand, so VRDNOST_ must keep its spelling here, in
        // the field list and in the table.
        w.columns = QStringList{"ZAPID",
                                "NAZIV",
                                "USERNAME",
                                "USERPASS",
                                "P1",
                                "P2",
                                "P3",
                                "VREDNOST_SATA",
                                "VRDNOST_SATA_GOD",
                                "VRDNOST_SATA_BOL",
                                "VRDNOST_SATA_ODS",
                                "VRDNOST_SATA_OT",
                                "VRDNOST_SATA_PR",
                                "FIKSNI_DEO",
                                "KOMENTAR"};
        w.refresh = QStringList{"SELECT *", "FROM ZAPOSLENI", "WHERE ZAPID = :OLD_ZAPID"};
        // ZAPID is a 16-bit field while nextKey() returns an int, so employee keys have to stay at
        // or below 32767.
        w.nextKey = [this] { return nextKey(kNextZapid); };
        qryKorisnici.setWriteSpec(w);
    }

    // ---- qryIzvZap: rows of the printed report; read only.
    {
        // Formats for this report only. The hours mask has no 0 placeholder, so it forces no
        // digits, unlike the masks of the screen views. The strings are copied into the field
        // definitions, so the pointers need not outlive this block.
        const char* h = "##.##";
        const char* m = "###,##0.00;-###,##0.00;###,###.##";
        qryIzvZap.setFields({
            f("EVID", I32),
            f("ZAPID", I16),
            f("VREME", TS),
            f("RADIO_SATI", I16, "", h),
            f("RADIO_MINUTA", I16, "", h),
            f("REDOVNI_SATI", DBL, "", h),
            f("PREKOVREMENI_SATI", DBL, "", h),
            f("DODATNI_SATI", DBL, "", h),
            dec("UKUP_SATI", 2, "", h),
            f("SATI_GOD", DBL, "", h),
            f("SATI_BOL", DBL, "", h),
            f("SATI_ODS", DBL, "", h),
            f("ZARADJENI_SATI", DBL),
            f("SATI_PR", DBL, "", h),
            dec("FIKSNI_DEO", 2, "", m),
            text("KORISNIK", 50),
            f("DATUM", FieldKind::Date),
            dec("VRED_ZARADE", 4, "", m),
            dec("VRED_OT", 4, "", m),
            dec("VRED_BOL", 4, "", m),
            dec("VRED_GOD", 4, "", m),
            dec("VRED_PR", 4, "", m),
            dec("VRED_ODS", 4, "", m),
        });
    }
}

// Both reopenViews() and closeAll() go through this list: a data set added to the module but not
// here would be neither read again after a reconnection nor closed.
QList<DataSet*> DataModule::all()
{
    return {&TableDataSet, &qryLoged,     &qryEvidVremena, &qryEvidOperacija,
            &qryOperacije, &qryKorisnici, &qryIzvZap};
}

void DataModule::reopenViews()
{
    for (DataSet* d : all()) {
        // A data set being edited is left alone, because closing it would lose what the user has
        // typed. One without a SELECT could not be opened again.
        if (!d->isOpen() || d->isEditing() || d->selectSql().isEmpty()) continue;
        // Without a write key the first field stands in for it, so the field list of a read-only
        // view should begin with a column that identifies the row.
        const QString keyName = !d->writeSpec().key.isEmpty() ? d->writeSpec().key : d->field(0).name;
        // Read before close(), which gives up the rows. It stays null when the view had no current
        // row, and then no row is looked for afterwards.
        const Value key = d->currentRow() >= 0 ? d->value(keyName) : Value();
        // Inside the loop, so that a view that fails does not keep the others from being read
        // again.
        try {
            d->close();
            d->open();
            // If the user stood on key 57 and the view opens on key 12, it moves back to 57; when
            // it already stands on 57 the search is saved. The result of locate() is not used, so
            // a row deleted in the meantime is no error.
            if (!key.isNull() && d->value(keyName) != key) d->locate(keyName, key);
        } catch (const DbError&) {
            // Lost again: the next statement tries once more.
        }
    }
}

// Closes views in the middle of an edit too, unlike reopenViews(), so a caller that wants to keep
// unsaved input must post it first.
void DataModule::closeAll()
{
    for (DataSet* d : all())
        d->close();
}

} // namespace kel
