// The statements a dataset writes its rows with, for a few tables as the datasets describe them: which
// columns are written, which are compared with the values read, and how a null, a time stamp, a decimal
// and a column the owner recomputes are compared.
#include "data/core/WriteStatements.h"

#include <QtTest>

using namespace kel;

namespace
{
// A catalogue-like table: key, text, decimal, double, time stamp, and a calculated field with no column.
std::vector<FieldDef> fields()
{
    auto def = [](const char* name, FieldKind kind, int scale = 0, bool calculated = false) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.kind = kind;
        f.scale = scale;
        f.calculated = calculated;
        return f;
    };
    return {def("OPID", FieldKind::Int32),          def("NAZIV", FieldKind::Text),
            def("CENA", FieldKind::Decimal, 2),     def("NORMA", FieldKind::Double),
            def("IZMENJENO", FieldKind::Timestamp), def("UKUPNO", FieldKind::Decimal, 2, true)};
}

std::vector<Value> readRow(bool nulls)
{
    if (nulls) return {Value::fromInt(7), Value(), Value(), Value(), Value(), Value()};
    return {Value::fromInt(7),       Value::fromText(QStringLiteral("Sečenje")), Value::fromDecimal(1250, 2),
            Value::fromDouble(0.25), Value::fromWallMs(1765000000123),           Value::fromDecimal(500, 2)};
}
} // namespace

class TestWriteStatements : public QObject
{
    Q_OBJECT

private slots:
    void statements_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("insertOnlyNull");
        QTest::addColumn<QStringList>("unchecked");
        QTest::addColumn<bool>("nulls");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("remove");

        const QStringList all{"OPID", "NAZIV", "CENA", "NORMA", "IZMENJENO"};
        const QString set = "SET OPID = :OPID,\n    NAZIV = :NAZIV,\n    CENA = :CENA,\n    NORMA = :NORMA,\n"
                            "    IZMENJENO = :IZMENJENO\n";

        // Every column read with a value: each is compared with it, the time stamp within its millisecond;
        // the key is the row's address, not a condition; the calculated field is nowhere.
        const QString readChecks =
            "\n  AND NAZIV = :OLD_NAZIV\n  AND CENA = :OLD_CENA\n  AND NORMA = :OLD_NORMA"
            "\n  AND IZMENJENO >= :OLD_IZMENJENO AND IZMENJENO < :UPTO_IZMENJENO";
        QTest::newRow("values") << "OPID" << all << QStringList() << QStringList() << false
                                << "INSERT INTO OPERACIJE (OPID, NAZIV, CENA, NORMA, IZMENJENO)\n"
                                   "VALUES (:OPID, :NAZIV, :CENA, :NORMA, :IZMENJENO)"
                                << "UPDATE OPERACIJE\n" + set + "WHERE OPID = :OLD_OPID" + readChecks
                                << "DELETE FROM OPERACIJE\nWHERE OPID = :OLD_OPID" + readChecks;

        // Read as null: a null cannot be compared with '=', and empty text is stored as null but may have
        // been written as '' by another program.
        const QString nullChecks =
            "\n  AND (NAZIV IS NULL OR NAZIV = '')\n  AND CENA IS NULL\n  AND NORMA IS NULL"
            "\n  AND IZMENJENO IS NULL";
        QTest::newRow("nulls") << "OPID" << all << QStringList() << QStringList() << true
                               << "INSERT INTO OPERACIJE (OPID, NAZIV, CENA, NORMA, IZMENJENO)\n"
                                  "VALUES (:OPID, :NAZIV, :CENA, :NORMA, :IZMENJENO)"
                               << "UPDATE OPERACIJE\n" + set + "WHERE OPID = :OLD_OPID" + nullChecks
                               << "DELETE FROM OPERACIJE\nWHERE OPID = :OLD_OPID" + nullChecks;

        // A column the owner recomputes is written but not compared; a column only an insert touches is
        // written as NULL there and left alone by the update; names match the fields whatever their case;
        // a written column no field has is written (as null) but cannot be compared.
        QTest::newRow("unchecked, insert-only, no field")
            << "opid" << QStringList{"opid", "naziv", "NORMA", "STARO"} << QStringList{"DODATNO"}
            << QStringList{"norma"} << false
            << "INSERT INTO OPERACIJE (opid, naziv, NORMA, STARO, DODATNO)\n"
               "VALUES (:opid, :naziv, :NORMA, :STARO, NULL)"
            << "UPDATE OPERACIJE\nSET opid = :opid,\n    naziv = :naziv,\n    NORMA = :NORMA,\n    STARO = "
               ":STARO\n"
               "WHERE opid = :OLD_opid\n  AND naziv = :OLD_naziv"
            << "DELETE FROM OPERACIJE\nWHERE opid = :OLD_opid\n  AND naziv = :OLD_naziv";
    }

    void statements()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, insertOnlyNull);
        QFETCH(QStringList, unchecked);
        QFETCH(bool, nulls);
        const QString table = QStringLiteral("OPERACIJE");
        const QString unchanged = unchangedSince(columns, key, unchecked, fields(), readRow(nulls));
        QTEST(insertStatement(table, columns, insertOnlyNull), "insert");
        QTEST(updateStatement(table, key, columns, unchanged), "update");
        QTEST(deleteStatement(table, key, unchanged), "remove");
    }
};

QTEST_APPLESS_MAIN(TestWriteStatements)
#include "tst_writestatements.moc"
