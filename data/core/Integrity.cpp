#include "data/core/Integrity.h"

namespace kel
{

const std::vector<ForeignKeyDef>& foreignKeys()
{
    static const std::vector<ForeignKeyDef> keys = {
        {"FK_EVID_VREMENA_ZAPOSLENI", "EVID_VREMENA", "ZAPID", "ZAPOSLENI", "ZAPID", "EVID"},
        {"FK_EVID_OPERACIJA_EVID_VREMENA", "EVID_OPERACIJA", "EVID", "EVID_VREMENA", "EVID", "EOID"},
        {"FK_EVID_OPERACIJA_OPERACIJE", "EVID_OPERACIJA", "OPID", "OPERACIJE", "OPID", "EOID"},
    };
    return keys;
}

QStringList IntegrityReport::lines() const
{
    QStringList out;
    for (const Orphan& o : orphans) {
        for (const ForeignKeyDef& k : foreignKeys())
            if (o.constraint == QLatin1String(k.name))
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
    return out;
}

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
    }
    tra.commit();
    return out;
}

QStringList presentForeignKeys(Database& db)
{
    QStringList out;
    Transaction tra(db, Transaction::Mode::ReadOnly);
    tra.start();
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

IntegrityReport upgradeForeignKeys(Database& db)
{
    IntegrityReport r;
    r.orphans = findOrphans(db);
    const QStringList have = presentForeignKeys(db);
    for (const ForeignKeyDef& k : foreignKeys())
        if (have.contains(QLatin1String(k.name))) r.present << QLatin1String(k.name);
    if (!r.orphans.empty()) return r;
    for (const ForeignKeyDef& k : foreignKeys()) {
        if (r.present.contains(QLatin1String(k.name))) continue;
        db.executeCommitted(
            QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (%3) REFERENCES %4 (%5)")
                .arg(QLatin1String(k.table), QLatin1String(k.name), QLatin1String(k.column),
                     QLatin1String(k.refTable), QLatin1String(k.refColumn)));
        r.added << QLatin1String(k.name);
    }
    return r;
}

} // namespace kel
