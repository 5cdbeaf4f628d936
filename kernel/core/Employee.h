#pragma once
// The logged-in employee as the access room announces it to the other rooms at every login: the key,
// the display name, the three permission flags as stored, and the idle limit the login chose. The stored
// password never travels with it.
#include <QString>

namespace kel
{

struct Employee {
    int ZAPID = 0;
    QString NAZIV;
    qint64 P1 = 0; // a flag is set when it holds 1; an empty value reads as 0
    qint64 P2 = 0;
    qint64 P3 = 0;
    int IdleLimit = 3; // minutes

    bool catalogue() const { return P1 == 1; }  // operations catalogue
    bool employees() const { return P2 == 1; }  // employees, passwords, flags and pay rates
    bool supervisor() const { return P3 == 1; } // reports, day view of everyone, grid tools
    // Exempt from the unfinished-day rule and shown the absence columns: P3 is anything but 0.
    bool p3NotZero() const { return P3 != 0; }
};

} // namespace kel
