#pragma once

#include <QString>

// One entry of the phone book. The file stores the four texts in this order.
struct PhoneEntry
{
    QString Name;
    QString Address; // home address and e-mail
    QString Notes;   // notes and personal information
    QString Phones;

    friend bool operator==(const PhoneEntry &a, const PhoneEntry &b)
    {
        return a.Name == b.Name && a.Address == b.Address && a.Notes == b.Notes && a.Phones == b.Phones;
    }
    friend bool operator!=(const PhoneEntry &a, const PhoneEntry &b) { return !(a == b); }
};
