#pragma once

// Entry texts for the tests of the contact formats, written as the editor writes them.

#include "book/PhoneEntry.h"

#include <QString>
#include <QStringList>

// The lines, each ended by CR LF.
inline QString lines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

inline QString phones(const QString &home, const QString &cell = {}, const QString &work = {})
{
    const auto filled = [](const QString &caption, const QString &value) {
        return value.isEmpty() ? caption : caption + u' ' + value;
    };
    return lines({"", filled("Home Phone:", home), "", filled("Cell Phone:", cell), "", filled("Work Phone:", work), "",
                  "Pager:", "", "Fax:"});
}
