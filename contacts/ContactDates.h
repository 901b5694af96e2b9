#pragma once

#include <QString>
#include <QStringView>

// The one reader of the dates that entries and contacts files hold, whatever the format.
//
// Returns "YYYY-MM-DD", or "--MM-DD" for a date without a year (a birthday as Apple and
// Google keep one); an empty text when the text names no date. Takes the ISO forms
// (1980-05-17, 19800517, --05-17, --0517, with or without a time after them), month names
// in English (May 17, 1980; 17 May 1980; March 5; 5 March), dotted day-first dates
// (17.05.1980, 5.3.) and numbers with slashes (5/17/1980, 5/17).
//
// Slashed numbers: a part above 12 is the day. When both could be the month, the order of
// the user's locale decides (its short date format: day first in most of Europe, month
// first in the United States); the C locale, which names no country, is taken as month first,
// the order the book's users have always typed.
QString ReadDate(QStringView text);

// Outlook writes "0/0/00" into a date column that holds no date.
bool IsEmptyDate(QStringView text);
