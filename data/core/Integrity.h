#pragma once
// The foreign keys of the database: which references exist, which rows point at nothing, and the upgrade
// of a database made before the keys existed. The program works with or without them.
#include "data/core/Firebird.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kel
{

struct ForeignKeyDef {
    const char* name;       // constraint name
    const char* table;      // referring table
    const char* column;     // referring column
    const char* refTable;   // referenced table
    const char* refColumn;  // referenced key
    const char* keyOfTable; // key of the referring table, to name the orphans
    bool required;          // the referring column may not be empty (NOT NULL)
};

// Operations -> day record, operations -> catalogue, day record -> employee.
const std::vector<ForeignKeyDef>& foreignKeys();

struct Orphan {
    QString constraint;
    qint64 rowKey = 0;  // key of the referring row
    qint64 missing = 0; // the value that points at nothing
    bool empty = false; // the reference is empty where it is required
};

struct IntegrityReport {
    std::vector<Orphan> orphans;
    QStringList present; // constraints already in the database
    QStringList added;   // constraints added by this run
    QStringList notNullAdded; // required columns ("TABLE.COLUMN") made NOT NULL by this run
    // One line per finding, for the upgrade tool and its log.
    QStringList lines() const;
};

// Rows that point at nothing, for every reference (also where the key already exists), and rows whose
// required reference is empty.
std::vector<Orphan> findOrphans(Database& db);
// Names of the reference constraints the database holds.
QStringList presentForeignKeys(Database& db);
// Lists the orphans; adds the missing keys and makes the required references NOT NULL only when there are
// none. Run while no workstation is working (adding a key needs the tables to itself).
IntegrityReport upgradeForeignKeys(Database& db);

// The generators of new keys, each with the table and key column it serves.
struct KeyGeneratorDef {
    const char* generator;
    const char* table;
    const char* key;
};
const std::vector<KeyGeneratorDef>& keyGenerators();
// One line per generator: its last key handed out and its table's highest key, or that it is missing.
QStringList keyGeneratorLines(Database& db);

} // namespace kel
