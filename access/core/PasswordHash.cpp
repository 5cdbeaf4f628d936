/*
 * Converts between QString and the UTF-8 std::string that the Qt-free password functions take,
 * leaving the hashing and comparing to them.
 */
#include "access/core/PasswordHash.h"

#include "access/core/PasswordCheck.h"

namespace kel
{

QString hashPassword(const QString& password, int iterations)
{
    return QString::fromStdString(password::hash(password.toStdString(), iterations));
}

bool isPasswordHash(const QString& stored)
{
    return password::isHash(stored.toStdString());
}

bool verifyPassword(const QString& typed, const QString& stored, bool* isLegacyPlain)
{
    const std::string storedBytes = stored.toStdString();
    // An empty stored value is neither hash nor legacy password, so it gives false.
    if (isLegacyPlain) *isLegacyPlain = !stored.isEmpty() && !password::isHash(storedBytes);
    return password::verify(typed.toStdString(), storedBytes) != password::Match::No;
}

} // namespace kel
