#pragma once

#include <QString>

// Find and the PDF phone list on a full book: a search whose only match is the last entry
// against a plain case-insensitive scan of the same bytes, and the PDF's time, pages per
// second and memory, each printout's peak measured in a process of its own, started as
// "program --pdf-peak ENTRIES". Prints the rows; returns whether each ratio is within its target.
bool BenchFindAndPrint(const QString &program);

// The body of "--pdf-peak ENTRIES": the phone list of a sample book of that many entries as
// a PDF, printing the growth of the process's peak memory over the loaded book, in KiB.
int MeasurePdfPeak(int entries);
