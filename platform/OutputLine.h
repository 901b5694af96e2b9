#pragma once

#include <QString>

#include <cstdio>

// Writes line and a line break to stream (standard output or standard error), so that the
// one who reads it sees every character: to a console (Windows' own, where it has one) as
// text, through WriteConsoleW, whatever the console's code page; to a pipe or a file, and
// everywhere on POSIX, as the system's 8-bit encoding's bytes (Windows' ANSI code page,
// where a character it lacks becomes its nearest one), which is what a program that reads
// the pipe expects. Flushed at once, so that lines on both streams keep their order.
void WriteOutputLine(std::FILE *stream, const QString &line);
