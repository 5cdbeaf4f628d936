/*
 * Supplies the dates, texts and lookup statement for booking a monthly fixed pay part. A month is
 * represented by its last day: fixedPartInstant stamps the final millisecond of it, and
 * fixedPartBookedSql searches by the day alone, so it finds a record with that stamp. The
 * questions and the statement share one date format.
 */
#include "reports/core/FixedPartRules.h"

namespace kel
{

QStringList fixedPartMonths()
{
    return {QStringLiteral("Januar"),  QStringLiteral("Februar"),  QStringLiteral("Mart"),
            QStringLiteral("April"),   QStringLiteral("Maj"),      QStringLiteral("Jun"),
            QStringLiteral("Jul"),     QStringLiteral("Avgust"),   QStringLiteral("Septembar"),
            QStringLiteral("Oktobar"), QStringLiteral("Novembar"), QStringLiteral("Decembar")};
}

// The month's length comes from its first day, so leap years are covered: month 2 of 2024 gives 29
// February 2024, 23:59:59.999.
QDateTime fixedPartInstant(int month, int year)
{
    const QDate first(year, month, 1);
    return QDateTime(QDate(year, month, first.daysInMonth()), QTime(23, 59, 59, 999));
}

QString fixedPartDateText(const QDate& day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

QString fixedPartConfirmText(const QString& monthText, const QDate& day)
{
    return QStringLiteral(
               "Sigurno zelite dodavanje fiksnog dela svim zaposlenima (koji imaju definisan deo)\n\r"
               "za mesec ") +
           monthText + QStringLiteral(" pod datumom ") + fixedPartDateText(day) + QStringLiteral("?");
}

QString fixedPartOverwriteText(const QString& employee, const QString& monthText)
{
    return QStringLiteral("Vec postoji dodat fiksni deo zarade zaposlenog ") + employee +
           QStringLiteral("\r\nza mesec ") + monthText + QStringLiteral("\r\nIzmeniti je?");
}

// The keys are written out because several records match the same employee and day, and the user
// needs them to tell the records apart.
QString fixedPartExtraText(const QString& employee, const QString& monthText, qint64 kept,
                           const QList<qint64>& others)
{
    QStringList keys;
    for (qint64 k : others)
        keys << QString::number(k);
    return QStringLiteral("Zaposleni ") + employee +
           QStringLiteral(" ima vise zapisa sa fiksnim delom zarade za mesec ") + monthText +
           QStringLiteral(".\r\nIzmenjen je samo zapis ") + QString::number(kept) +
           QStringLiteral("; zapise ") + keys.join(QStringLiteral(", ")) +
           QStringLiteral(" proverite u pregledu dana.");
}

// Employees finished before the error are named, so the user can see how far the run came; an
// empty list gets a sentence of its own.
QString fixedPartStoppedText(const QString& error, const QString& employee, const QStringList& done)
{
    QString text = error +
                   QStringLiteral("\r\n\r\nDodavanje fiksnog dela zarade je prekinuto kod zaposlenog ") +
                   employee + QStringLiteral(".\r\n");
    if (done.isEmpty())
        text += QStringLiteral("Fiksni deo nije upisan nijednom zaposlenom.");
    else
        text += QStringLiteral("Fiksni deo je upisan za: ") + done.join(QStringLiteral(", ")) +
                QStringLiteral(".");
    return text;
}

// The cast drops the time of day. Records whose fiksni_deo is zero or null do not match, so an
// ordinary time record of that day is not taken for a booked fixed part.
QString fixedPartBookedSql(int zapid, const QDate& day)
{
    return QStringLiteral(" select evid from evid_vremena where zapid = ") + QString::number(zapid) +
           QStringLiteral(" and cast(vreme as date) = '") + fixedPartDateText(day) +
           QStringLiteral("' and fiksni_deo <> 0 order by evid");
}

} // namespace kel
