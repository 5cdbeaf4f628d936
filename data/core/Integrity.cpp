/*
 * Checks a fixed list of references between tables, reports the rows that break them, and turns
 * the references into real constraints once no row does. The list in foreignKeys() drives the
 * search, the ALTER statements and the wording of the report, and the constraint name ties an
 * orphan back to its definition. upgradeForeignKeys() searches first and alters the schema
 * afterwards, so its report is filled even when nothing is changed. A second list pairs key
 * generators with their tables, for a read-out that lets the two be compared.
 */
#include "data/core/Integrity.h"

namespace kel
{

// The names double as lookup keys: lines() and upgradeForeignKeys() match on them, so they must
// equal the constraint names in the database, upper case included.
const std::vector<ForeignKeyDef>& foreignKeys()
{
    static const std::vector<ForeignKeyDef> keys = {
        // A day record without an employee is refused by the program, not by the schema.
        {"FK_EVID_VREMENA_ZAPOSLENI", "EVID_VREMENA", "ZAPID", "ZAPOSLENI", "ZAPID", "EVID", false},
        {"FK_EVID_OPERACIJA_EVID_VREMENA", "EVID_OPERACIJA", "EVID", "EVID_VREMENA", "EVID", "EOID", true},
        {"FK_EVID_OPERACIJA_OPERACIJE", "EVID_OPERACIJA", "OPID", "OPERACIJE", "OPID", "EOID", true},
    };
    return keys;
}

// An orphan carries just its constraint name, so the definition is looked up again for the table
// and column names; an orphan whose name is not in foreignKeys() yields no line. Example: row 12
// with employee 7 missing gives "EVID_VREMENA EVID = 12: ZAPID = 7 ne postoji u ZAPOSLENI".
QStringList IntegrityReport::lines() const
{
    QStringList out;
    for (const Orphan& o : orphans) {
        for (const ForeignKeyDef& k : foreignKeys())
            if (o.constraint == QLatin1String(k.name) && o.empty)
                out << QStringLiteral("%1 %2 = %3: %4 je prazno")
                           .arg(QLatin1String(k.table), QLatin1String(k.keyOfTable))
                           .arg(o.rowKey)
                           .arg(QLatin1String(k.column));
            else if (o.constraint == QLatin1String(k.name))
                out << QStringLiteral("%1 %2 = %3: %4 = %5 ne postoji u %6")
                           .arg(QLatin1String(k.table), QLatin1String(k.keyOfTable))
                           .arg(o.rowKey)
                           .arg(QLatin1String(k.column))
                           .arg(o.missing)
                           .arg(QLatin1String(k.refTable));
    }
    for (const QString& c : present)
        out << QStringLiteral("%1: vec postoji").arg(c);
    for (const QString& c : added)
        out << QStringLiteral("%1: dodat").arg(c);
    for (const QString& c : notNullAdded)
        out << QStringLiteral("%1: NOT NULL dodat").arg(c);
    return out;
}

// Both queries for a key skip what the other finds (NOT NULL against NULL), so a row is listed at
// most once per constraint. A row of EVID_OPERACIJA can still appear twice, once for EVID and once
// for OPID.
std::vector<Orphan> findOrphans(Database& db)
{
    std::vector<Orphan> out;
    Transaction tra(db, Transaction::Mode::ReadOnly);
    tra.start();
    for (const ForeignKeyDef& k : foreignKeys()) {
        // Fixed names only: nothing here comes from outside.
        const QString sql =
            QStringLiteral("SELECT T.%1, T.%2 FROM %3 T WHERE T.%2 IS NOT NULL AND NOT EXISTS "
                           "(SELECT 1 FROM %4 R WHERE R.%5 = T.%2) ORDER BY T.%1")
                .arg(QLatin1String(k.keyOfTable), QLatin1String(k.column), QLatin1String(k.table),
                     QLatin1String(k.refTable), QLatin1String(k.refColumn));
        Statement st(db, tra, sql);
        st.open();
        while (st.fetch())
            out.push_back({QLatin1String(k.name), st.value(0).toInt(), st.value(1).toInt()});
        st.closeCursor();
        // An empty optional reference is legitimate, so the search for nulls is limited to the
        // required columns.
        if (!k.required) continue;
        Statement empty(
            db, tra,
            QStringLiteral("SELECT T.%1 FROM %2 T WHERE T.%3 IS NULL ORDER BY T.%1")
                .arg(QLatin1String(k.keyOfTable), QLatin1String(k.table), QLatin1String(k.column)));
        empty.open();
        while (empty.fetch())
            out.push_back({QLatin1String(k.name), empty.value(0).toInt(), 0, true});
        empty.closeCursor();
    }
    tra.commit();
    return out;
}

QStringList presentForeignKeys(Database& db)
{
    QStringList out;
    Transaction tra(db, Transaction::Mode::ReadOnly);
    tra.start();
    // The system tables may pad names with blanks; without TRIM the exact comparison in
    // upgradeForeignKeys() would miss a key that exists and try to add it again.
    Statement st(db, tra,
                 QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS "
                                "WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"));
    st.open();
    while (st.fetch())
        out << st.value(0).toString();
    st.closeCursor();
    tra.commit();
    return out;
}

namespace
{

// The flag is null for a column that accepts nulls, hence the COALESCE to 0.
bool isNotNull(Database& db, const QString& table, const QString& column)
{
    return db.queryScalar(QStringLiteral("SELECT COALESCE(RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS WHERE "
                                         "RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C"),
                          {{QStringLiteral("T"), Value::fromText(table)},
                           {QStringLiteral("C"), Value::fromText(column)}})
               .toInt() == 1;
}

} // namespace

IntegrityReport upgradeForeignKeys(Database& db)
{
    IntegrityReport r;
    r.orphans = findOrphans(db);
    const QStringList have = presentForeignKeys(db);
    // Recorded before the early return below, so the report names the existing keys even when
    // orphans stop the upgrade.
    for (const ForeignKeyDef& k : foreignKeys())
        if (have.contains(QLatin1String(k.name))) r.present << QLatin1String(k.name);
    // One orphan of any key blocks the whole upgrade: a single empty OPID also keeps
    // FK_EVID_VREMENA_ZAPOSLENI from being added. The engine would refuse a key or a NOT NULL that
    // existing rows violate.
    if (!r.orphans.empty()) return r;
    for (const ForeignKeyDef& k : foreignKeys()) {
        if (r.present.contains(QLatin1String(k.name))) continue;
        db.executeCommitted(
            QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (%3) REFERENCES %4 (%5)")
                .arg(QLatin1String(k.table), QLatin1String(k.name), QLatin1String(k.column),
                     QLatin1String(k.refTable), QLatin1String(k.refColumn)));
        r.added << QLatin1String(k.name);
    }
    // Tested apart from the keys, because a database can hold the constraint while its column
    // still accepts nulls. What is already in place is skipped here and above, so a second run
    // changes nothing further.
    for (const ForeignKeyDef& k : foreignKeys()) {
        if (!k.required || isNotNull(db, QLatin1String(k.table), QLatin1String(k.column))) continue;
        db.executeCommitted(QStringLiteral("ALTER TABLE %1 ALTER %2 SET NOT NULL")
                                .arg(QLatin1String(k.table), QLatin1String(k.column)));
        r.notNullAdded << QLatin1String(k.table) + QLatin1Char('.') + QLatin1String(k.column);
    }
    return r;
}

const std::vector<KeyGeneratorDef>& keyGenerators()
{
    static const std::vector<KeyGeneratorDef> gens = {
        {"GEN_EVID_VREMENA", "EVID_VREMENA", "EVID"},
        {"GEN_EVID_OPERACIJA", "EVID_OPERACIJA", "EOID"},
        {"GEN_OPERACIJE", "OPERACIJE", "OPID"},
        {"GEN_ZAPOSLENI", "ZAPOSLENI", "ZAPID"},
    };
    return gens;
}

// Puts the generator's value beside the highest key in use. A generator standing at 56 while the
// table holds key 57 would, with a step of 1, hand out 57 again.
QStringList keyGeneratorLines(Database& db)
{
    QStringList out;
    for (const KeyGeneratorDef& g : keyGenerators()) {
        const QString name = QLatin1String(g.generator);
        // Asked first because GEN_ID on a generator that does not exist is an error, which would
        // end the listing instead of giving a line.
        const bool exists =
            db.queryScalar(
                  QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :G"),
                  {{QStringLiteral("G"), Value::fromText(name)}})
                .toInt() > 0;
        // Fixed names only.
        const qint64 highest = db.queryScalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2")
                                                  .arg(QLatin1String(g.key), QLatin1String(g.table)))
                                   .toInt();
        if (!exists) {
            out << QStringLiteral("%1: ne postoji (najveci %2.%3 = %4)")
                       .arg(name, QLatin1String(g.table), QLatin1String(g.key))
                       .arg(highest);
            continue;
        }
        // A step of 0 reads the generator without advancing it, so the report uses up no keys.
        const qint64 current =
            db.queryScalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(name)).toInt();
        out << QStringLiteral("%1: %2 (najveci %3.%4 = %5)")
                   .arg(name)
                   .arg(current)
                   .arg(QLatin1String(g.table), QLatin1String(g.key))
                   .arg(highest);
    }
    return out;
}

} // namespace kel
