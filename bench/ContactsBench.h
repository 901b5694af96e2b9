#pragma once

#include <QString>

// The export and import of contacts on a full book, each against its natural limit;
// prints the rows and returns whether every ratio is within its target. The peak memory
// of an import and of an export is measured in a process of its own, started as
// "program --import-peak FILE" or "program --export-peak FOLDER FORMAT".
bool BenchContacts(const QString &program);

// The body of "--import-peak FILE": imports FILE into a fresh book and prints the growth
// of the process's peak memory in KiB.
int MeasureImportPeak(const QString &file);

// The body of "--export-peak FOLDER FORMAT" (vcard, google, outlook): loads the book in
// FOLDER, exports it to a file there and prints the growth of the process's peak memory
// over the loaded book's, in KiB.
int MeasureExportPeak(const QString &folder, const QString &format);
