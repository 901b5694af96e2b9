#pragma once

#include <QString>

// tavorine --export FILE.pdf [--book PATH] (or --format pdf): the phone list, as File >
// Print prints it, written to FILE as a PDF, with no window and no display. The page size
// is the one of the user's country (Letter in North America, A4 elsewhere). Prints one line
// on success and returns 0; on failure prints one "tavorine: sentence" line on standard
// error and returns 1, leaving no part-written file.
int ExportPhoneListPdf(const QString &file, const QString &book, const char *programPath);
