/*
 * Writes a line in the locale's encoding and flushes it at once.
 */
#include "platform/OutputLine.h"

void WriteOutputLine(std::FILE *stream, const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}
