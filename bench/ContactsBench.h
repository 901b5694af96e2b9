#pragma once

#include <QString>

// The export and import of contacts on a full book, each against its natural limit;
// prints the rows and returns whether every ratio is within its target. The import's
// peak memory is measured in a process of its own, started as "program --import-peak FILE".
bool BenchContacts(const QString &program);

// The body of "--import-peak FILE": imports FILE into a fresh book and prints the growth
// of the process's peak memory in KiB.
int MeasureImportPeak(const QString &file);
