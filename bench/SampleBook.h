#pragma once

#include "book/PhoneEntry.h"

#include <QByteArray>
#include <QVector>

// A full book of realistic entries: a few thousand distinct names, many of them repeated,
// some accented, and texts of about 250 bytes in CR LF lines.
QVector<PhoneEntry> MakeSampleEntries(int entries);

// The PhoneBook.dat bytes of those entries.
QByteArray MakeSampleBookFile(int entries);
