#pragma once
// The public holidays the workshop keeps (PRAZNICI: the day and its name).
#include "data/core/Firebird.h"

#include <QDate>
#include <QMap>

namespace kel
{

// The database was made before the lists of holidays and closed months ("Table unknown"): it has neither,
// and works as before until it is upgraded.
bool isMissingTable(const DbError& e);

class Holidays
{
public:
    // Reads the list in the caller's transaction.
    void load(Database& db, Transaction& tra);
    bool isHoliday(const QDate& day) const { return m_names.contains(day); }
    // The holiday's name; empty for a day that is none (or a holiday without a name).
    QString name(const QDate& day) const { return m_names.value(day); }
    const QMap<QDate, QString>& all() const { return m_names; }

private:
    QMap<QDate, QString> m_names;
};

} // namespace kel
