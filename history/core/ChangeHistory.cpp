/*
 * Presents the change history and the failed logins kept by the database as read-only lists, and
 * names the working employee to the database session as the author of its changes. The two prepare
 * methods define a dataset's fields, statement and write rights but do not open it. A history
 * dataset also gets a HistoryCaptions object, which reads the names of employees and operations
 * once and then fills the calculated columns row by row from the stored table, column and value
 * texts.
 */
#include "history/core/ChangeHistory.h"
#include "data/core/TransactionScope.h"

#include <QRegularExpression>

namespace kel
{

namespace
{

const char* const kContextName = "KELMORA_ZAPID";
const char* const kContextUserName = "KELMORA_KORISNIK";

FieldDef field(const char* name, FieldKind kind, const char* label, int size = 0)
{
    FieldDef d;
    d.name = QLatin1String(name);
    d.kind = kind;
    d.label = QString::fromUtf8(label);
    d.size = size;
    return d;
}

struct Caption {
    const char* table; // null: any table
    const char* column;
    const char* caption;
};

// The columns the history records, in the words of the screens that edit them, written out in full:
// the list has room for them where a grid's header has not.
const Caption kCaptions[] = {
    {"ZAPOSLENI", "ZAPID", "Sifra zaposlenog"},
    {"ZAPOSLENI", "NAZIV", "Ime i prezime"},
    {"ZAPOSLENI", "USERNAME", "Korisnicko ime"},
    {"ZAPOSLENI", "USERPASS", "Lozinka"},
    {"ZAPOSLENI", "P1", "Pravo P1 (katalog operacija)"},
    {"ZAPOSLENI", "P2", "Pravo P2 (zaposleni i vrednosti sata)"},
    {"ZAPOSLENI", "P3", "Pravo P3 (pregledi svih zaposlenih)"},
    {"ZAPOSLENI", "VREDNOST_SATA", "Vrednost sata"},
    {"ZAPOSLENI", "VRDNOST_SATA_GOD", "Vrednost sata godisnjeg odmora"},
    {"ZAPOSLENI", "VRDNOST_SATA_BOL", "Vrednost sata bolovanja"},
    {"ZAPOSLENI", "VRDNOST_SATA_ODS", "Vrednost sata odsustva"},
    {"ZAPOSLENI", "VRDNOST_SATA_OT", "Vrednost sata za prekovremeni rad"},
    {"ZAPOSLENI", "VRDNOST_SATA_PR", "Vrednost sata praznika"},
    {"ZAPOSLENI", "FIKSNI_DEO", "Fiksni deo zarade"},
    {"ZAPOSLENI", "KOMENTAR", "Napomena"},
    {"EVID_VREMENA", "EVID", "Sifra evidencije"},
    {"EVID_VREMENA", "ZAPID", "Zaposleni"},
    {"EVID_VREMENA", "VREME", "Vreme"},
    {"EVID_VREMENA", "RADIO_SATI", "Radio sati"},
    {"EVID_VREMENA", "RADIO_MINUTA", "Radio minuta"},
    {"EVID_VREMENA", "REDOVNI_SATI", "Redovni sati"},
    {"EVID_VREMENA", "PREKOVREMENI_SATI", "Prekovremeni sati"},
    {"EVID_VREMENA", "DODATNI_SATI", "Dodatni sati"},
    {"EVID_VREMENA", "SATI_GOD", "Sati godisnjeg odmora"},
    {"EVID_VREMENA", "SATI_BOL", "Sati bolovanja"},
    {"EVID_VREMENA", "SATI_ODS", "Sati odsustva"},
    {"EVID_VREMENA", "ZARADJENI_SATI", "Norma sati dana"},
    {"EVID_VREMENA", "SATI_PR", "Sati praznika"},
    {"EVID_VREMENA", "FIKSNI_DEO", "Fiksni deo zarade"},
    {"EVID_OPERACIJA", "EOID", "Sifra stavke"},
    {"EVID_OPERACIJA", "OPID", "Operacija"},
    {"EVID_OPERACIJA", "KOLICINA", "Kolicina"},
    {"EVID_OPERACIJA", "NORMA", "Norma (sek)"},
    {"EVID_OPERACIJA", "ZARADJENO_SATI", "Norma sati"},
    {"EVID_OPERACIJA", "DODATNI_SATI", "Dodatni sati"},
    {"EVID_OPERACIJA", "EVID", "Evidencija vremena"},
    {"EVID_OPERACIJA", "NAPOMENA", "Napomena"},
    {"OPERACIJE", "OPID", "Sifra operacije"},
    {"OPERACIJE", "NAZIV", "Naziv"},
    {"OPERACIJE", "NORMA", "Norma (sek)"},
};

// Here the column member holds the table's own name and table stays null, as tableCaption compares
// the column member alone.
const Caption kTables[] = {
    {nullptr, "ZAPOSLENI", "Zaposleni"},
    {nullptr, "EVID_VREMENA", "Evidencija vremena"},
    {nullptr, "EVID_OPERACIJA", "Evidencija operacija"},
    {nullptr, "OPERACIJE", "Operacije"},
};

} // namespace

QString ChangeHistory::tableCaption(const QString& table)
{
    for (const Caption& c : kTables)
        if (table.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0) return QLatin1String(c.caption);
    return table;
}

// Table and column must both match, because one column name can mean two things: ZAPID is "Sifra
// zaposlenog" in ZAPOSLENI, the row's own key, but "Zaposleni" in EVID_VREMENA, a reference to
// another row.
QString ChangeHistory::columnCaption(const QString& table, const QString& column)
{
    for (const Caption& c : kCaptions)
        if (table.compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0 &&
            column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return QLatin1String(c.caption);
    return column;
}

// Asks the system tables, since selecting from a missing history table would be an error. No
// matching row gives a null scalar, which means no.
bool ChangeHistory::isAvailable(Database& db)
{
    return !db.queryScalar(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                          "'ISTORIJA_PROMENA'"))
                .isNull();
}

// One SELECT sets both variables. They belong to the connection, not to the transaction, so the
// commit does not clear them. A zapid of 0 or less sends nulls, which removes the variables, so
// that changes made after a logout do not carry the former name.
void ChangeHistory::setSessionUser(Database& db, int zapid, const QString& name)
{
    // A database that signs employees in itself takes the author from the sign-in: the session names
    // nobody there, and naming them would only cost the round trips.
    if (db.hasServerRights()) return;
    TransactionScope scope(db, Transaction::Mode::ReadOnly);
    Statement st(db, scope.transaction(),
                 QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', '%1', :ZAPID), "
                                "RDB$SET_CONTEXT('USER_SESSION', '%2', :NAZIV) FROM RDB$DATABASE")
                     .arg(QLatin1String(kContextName), QLatin1String(kContextUserName)));
    st.setParam(QStringLiteral("ZAPID"), zapid > 0 ? Value::fromText(QString::number(zapid)) : Value());
    st.setParam(QStringLiteral("NAZIV"), zapid > 0 && !name.isEmpty() ? Value::fromText(name) : Value());
    st.open();
    // The functions in the select list run when the row is fetched, so the fetch is needed
    // although its result is not used.
    st.fetch();
    st.closeCursor();
    scope.commit();
}

// The variable holds text, so the key is converted back; toInt gives 0 for a text that is not a
// number.
int ChangeHistory::sessionUser(Database& db)
{
    return int(db.queryScalar(QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', '%1') FROM RDB$DATABASE")
                                  .arg(QLatin1String(kContextName)))
                   .toString()
                   .toInt());
}

void ChangeHistory::prepare(DataSet& ds, const QString& table, qint64 key)
{
    ds.close();
    FieldDef stara = field("STARA_PRIKAZ", FieldKind::Text, "Stara vrednost", 200);
    stara.calculated = true;
    FieldDef nova = field("NOVA_PRIKAZ", FieldKind::Text, "Nova vrednost", 200);
    nova.calculated = true;
    FieldDef tableShown = field("TABELA_PRIKAZ", FieldKind::Text, "Tabela", 40);
    tableShown.calculated = true;
    FieldDef columnShown = field("KOLONA_PRIKAZ", FieldKind::Text, "Kolona", 60);
    columnShown.calculated = true;
    // Date and time whole, on the 24-hour clock, whatever the workstation's locale.
    FieldDef when = field("VREME_PROMENE", FieldKind::Timestamp, "Vreme promene");
    when.displayFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
    ds.setFields({
        field("IPID", FieldKind::Int64, ""),
        field("PROMENA", FieldKind::Int64, "Promena"),
        when,
        field("ZAPID", FieldKind::Int16, "ZAPID"),
        field("KORISNIK", FieldKind::Text, "Korisnik", 50),
        field("RADNA_STANICA", FieldKind::Text, "Radna stanica", 255),
        field("DB_KORISNIK", FieldKind::Text, "Nalog baze", 63),
        field("TABELA", FieldKind::Text, "Tabela", 31),
        field("KLJUC", FieldKind::Int32, "Kljuc"),
        field("VRSTA", FieldKind::Text, "Vrsta", 10),
        field("KOLONA", FieldKind::Text, "Kolona", 31),
        field("STARA", FieldKind::Text, "", 200),
        field("NOVA", FieldKind::Text, "", 200),
        stara,
        nova,
        tableShown,
        columnShown,
    });
    // The statement is fixed text; the table and the key are parameters. A time record's history takes
    // in the operation records written under it.
    QStringList sql{
        QStringLiteral(
            "SELECT IPID, PROMENA, VREME_PROMENE, ZAPID, KORISNIK, RADNA_STANICA, DB_KORISNIK, TABELA, "
            "KLJUC,"),
        QStringLiteral(
            "CASE AKCIJA WHEN 'I' THEN 'unos' WHEN 'U' THEN 'izmena' ELSE 'brisanje' END AS VRSTA,"),
        QStringLiteral("KOLONA, STARA, NOVA"),
        QStringLiteral("FROM ISTORIJA_PROMENA"),
    };
    // NADREDJENI holds the key of the time record an operation record belongs to. The list for
    // time record 17 takes the EVID_VREMENA rows with KLJUC 17 and the EVID_OPERACIJA rows with
    // NADREDJENI 17. Since the history row carries the parent's key itself, operation records
    // deleted in the meantime are found too.
    if (table.compare(QLatin1String("EVID_VREMENA"), Qt::CaseInsensitive) == 0)
        sql << QStringLiteral("WHERE (TABELA = :TABELA AND KLJUC = :KLJUC)")
            << QStringLiteral("OR (TABELA = 'EVID_OPERACIJA' AND NADREDJENI = :KLJUC)");
    else
        sql << QStringLiteral("WHERE TABELA = :TABELA AND KLJUC = :KLJUC");
    // PROMENA is shared by the rows of one change and IPID keeps those rows in order: change 12
    // with rows 40 and 41 comes before change 11 with rows 38 and 39.
    sql << QStringLiteral("ORDER BY PROMENA DESC, IPID");
    ds.setSelectSql(sql);
    // The comparison in SQL is exact, while the branch above ignores case, so the name is sent in
    // upper case.
    ds.setParam(QStringLiteral("TABELA"), Value::fromText(table.toUpper()));
    ds.setParam(QStringLiteral("KLJUC"), Value::fromInt(key));
    DataSet::WriteSpec none;
    none.canInsert = none.canUpdate = none.canDelete = false;
    ds.setWriteSpec(none);
    // The captions and shown values of every row, made once as it is read; the rules live as long as the
    // dataset (a dataset prepared again gets new ones).
    for (HistoryCaptions* old : ds.findChildren<HistoryCaptions*>(Qt::FindDirectChildrenOnly))
        delete old;
    // This has to follow setFields, because the constructor looks its columns up by name. On a
    // connected database it also runs two queries at once.
    ds.setRules(new HistoryCaptions(ds));
}

// The column positions are looked up once, so that calcFields need not search by name for each
// row. They hold as long as the dataset keeps these fields, which is why prepare makes a new
// object whenever it sets the fields anew.
HistoryCaptions::HistoryCaptions(DataSet& ds)
    : QObject(&ds), m_old(ds.indexOf(QStringLiteral("STARA"))), m_new(ds.indexOf(QStringLiteral("NOVA"))),
      m_oldShown(ds.indexOf(QStringLiteral("STARA_PRIKAZ"))),
      m_newShown(ds.indexOf(QStringLiteral("NOVA_PRIKAZ"))), m_table(ds.indexOf(QStringLiteral("TABELA"))),
      m_column(ds.indexOf(QStringLiteral("KOLONA"))),
      m_tableCaption(ds.indexOf(QStringLiteral("TABELA_PRIKAZ"))),
      m_columnCaption(ds.indexOf(QStringLiteral("KOLONA_PRIKAZ")))
{
    Database* db = ds.database();
    // Without a connection both name lists stay empty and shown() falls back to the plain value.
    if (!db || !db->isConnected()) return;
    const auto names = [db](const QString& sql, QHash<qint64, QString>& into) {
        TransactionScope scope(*db, Transaction::Mode::ReadOnly);
        {
            Statement st(*db, scope.transaction(), sql);
            st.open();
            while (st.fetch())
                into.insert(st.value(0).toInt(), st.value(1).toString());
        }
        scope.commit();
    };
    names(QStringLiteral("SELECT ZAPID, NAZIV FROM ZAPOSLENI"), m_employees);
    names(QStringLiteral("SELECT OPID, NAZIV FROM OPERACIJE"), m_operations);
}

// Turns a key into a name in two places: the employee of a time record and the operation of an
// operation record. A stored "2" in EVID_VREMENA.ZAPID reads "Ana Ciric (2)" if employee 2 has
// that name. ZAPID in ZAPOSLENI is the row's own key and stays a number.
QString HistoryCaptions::shown(const QString& table, const QString& column, const QString& stored) const
{
    const QString value = ChangeHistory::displayValue(stored);
    // A key of another row reads as that row's name.
    const QHash<qint64, QString>* names = nullptr;
    if (column.compare(QLatin1String("ZAPID"), Qt::CaseInsensitive) == 0 &&
        table.compare(QLatin1String("EVID_VREMENA"), Qt::CaseInsensitive) == 0)
        names = &m_employees;
    if (column.compare(QLatin1String("OPID"), Qt::CaseInsensitive) == 0 &&
        table.compare(QLatin1String("EVID_OPERACIJA"), Qt::CaseInsensitive) == 0)
        names = &m_operations;
    bool isKey = false;
    const qint64 key = stored.trimmed().toLongLong(&isKey);
    // A value that is not a number, or a key whose row has been deleted since, keeps its plain
    // display text.
    if (!names || !isKey || !names->contains(key)) return value;
    return QStringLiteral("%1 (%2)").arg(names->value(key)).arg(key);
}

// Table and column are read from each row instead of being fixed in prepare, because the list of a
// time record mixes rows of EVID_VREMENA and EVID_OPERACIJA.
void HistoryCaptions::calcFields(DataSet& d, int row)
{
    const QString t = d.cell(row, m_table).toString();
    const QString column = d.cell(row, m_column).toString();
    d.setCalculated(row, m_oldShown, Value::fromText(shown(t, column, d.cell(row, m_old).toString())));
    d.setCalculated(row, m_newShown, Value::fromText(shown(t, column, d.cell(row, m_new).toString())));
    d.setCalculated(row, m_tableCaption, Value::fromText(ChangeHistory::tableCaption(t)));
    d.setCalculated(row, m_columnCaption,
                    Value::fromText(ChangeHistory::columnCaption(t, d.cell(row, m_column).toString())));
}

bool ChangeHistory::failedLoginsKept(Database& db)
{
    return db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                         "'NEUSPELE_PRIJAVE'"))
               .toInt() > 0;
}

// Built like prepare, but the columns are shown as read and nothing is calculated, so no rules are
// attached. NPID settles the order of attempts with the same time, the higher one first.
void ChangeHistory::prepareFailedLogins(DataSet& ds)
{
    ds.close();
    FieldDef when = field("VREME", FieldKind::Timestamp, "Vreme");
    when.displayFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
    ds.setFields({
        field("NPID", FieldKind::Int64, ""),
        when,
        field("KORISNICKO_IME", FieldKind::Text, "Korisnicko ime", 50),
        field("RACUNAR", FieldKind::Text, "Racunar", 255),
        field("RADNA_STANICA", FieldKind::Text, "Radna stanica", 255),
        field("DB_KORISNIK", FieldKind::Text, "Nalog baze", 63),
    });
    ds.setSelectSql(
        {QStringLiteral("SELECT NPID, VREME, KORISNICKO_IME, RACUNAR, RADNA_STANICA, DB_KORISNIK"),
         QStringLiteral("FROM NEUSPELE_PRIJAVE"), QStringLiteral("ORDER BY VREME DESC, NPID DESC")});
    DataSet::WriteSpec none;
    none.canInsert = none.canUpdate = none.canDelete = false;
    ds.setWriteSpec(none);
}

// Chooses by the form of the text, since the history keeps values of different types as text.
// "8.000000000000000" becomes "8", "7.50" becomes "7.5" and "2026-12-14 09:00:00.0000" becomes
// "14.12.2026 09:00:00"; a date without a time stays a date.
QString ChangeHistory::displayValue(const QString& stored)
{
    // Firebird writes a double with all its digits ("8.000000000000000") and a time stamp with
    // ten-thousandths of a second ("2026-12-14 09:00:00.0000").
    static const QRegularExpression number(QStringLiteral("^-?\\d+\\.\\d+$"));
    static const QRegularExpression stamp(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?: (\\d{2}):(\\d{2}):(\\d{2})(?:\\.\\d+)?)?$"));
    if (number.match(stored).hasMatch()) {
        const int point = int(stored.indexOf(QLatin1Char('.')));
        const int decimals = int(stored.size()) - point - 1;
        QString text = stored;
        // Long fractions are rounded to six places before the zeros are cut: "0.3333333333333333"
        // becomes "0.333333".
        if (decimals > 6) {
            bool ok = false;
            const double v = stored.toDouble(&ok);
            if (ok) text = QString::number(v, 'f', 6);
        }
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
        // A tiny negative number rounds to "-0.000000" and is cut down to "-0"; the sign is
        // dropped because the shown value is zero.
        if (text == QLatin1String("-0")) text = QStringLiteral("0");
        return text;
    }
    const auto m = stamp.match(stored);
    if (m.hasMatch()) {
        QString text = m.captured(3) + QLatin1Char('.') + m.captured(2) + QLatin1Char('.') + m.captured(1);
        if (!m.captured(4).isEmpty())
            text += QLatin1Char(' ') + m.captured(4) + QLatin1Char(':') + m.captured(5) + QLatin1Char(':') +
                    m.captured(6);
        return text;
    }
    return stored;
}

// The table picks one of three fixed statements and its name is not put into the SQL; the key goes
// in as a parameter. For EVID_OPERACIJA and unknown tables the statement stays empty, no query
// runs and the key alone is returned.
QString ChangeHistory::rowName(Database& db, const QString& table, qint64 key)
{
    const QString t = table.toUpper();
    QString sql;
    if (t == QLatin1String("ZAPOSLENI"))
        sql = QStringLiteral("SELECT NAZIV FROM ZAPOSLENI WHERE ZAPID = :K");
    else if (t == QLatin1String("OPERACIJE"))
        sql = QStringLiteral("SELECT NAZIV FROM OPERACIJE WHERE OPID = :K");
    else if (t == QLatin1String("EVID_VREMENA"))
        sql = QStringLiteral(
            "SELECT COALESCE(Z.NAZIV, '') || ', ' || LPAD(EXTRACT(DAY FROM E.VREME), 2, '0') || "
            "'.' || LPAD(EXTRACT(MONTH FROM E.VREME), 2, '0') || '.' || EXTRACT(YEAR FROM "
            "E.VREME) FROM EVID_VREMENA E LEFT JOIN ZAPOSLENI Z ON Z.ZAPID = E.ZAPID WHERE "
            "E.EVID = :K");
    QString name;
    if (!sql.isEmpty()) {
        TransactionScope scope(db, Transaction::Mode::ReadOnly);
        {
            Statement st(db, scope.transaction(), sql);
            st.setParam(QStringLiteral("K"), Value::fromInt(key));
            st.open();
            if (st.fetch()) name = st.value(0).toString();
            st.closeCursor();
        }
        scope.commit();
    }
    // Time record 17 of 5 March 2026 reads "Ana Ciric, 05.03.2026 (17)". The LEFT JOIN and the
    // COALESCE in its statement keep the day even when the employee's row is gone.
    return name.isEmpty() ? QString::number(key) : QStringLiteral("%1 (%2)").arg(name).arg(key);
}

} // namespace kel
