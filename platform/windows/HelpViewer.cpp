#include "platform/HelpViewer.h"

#include "platform/windows/HelpViewer_p.h"
#include "platform/windows/StartProgram_p.h"

#include <QDir>

#include <windows.h>

// A Windows program keeps its help viewer and help file beside itself, installed or not.
const QString InstalledViewerDirectory = QStringLiteral(".");
const QString InstalledHelpDirectory = QStringLiteral(".");

QString HelpFilePath(const QString &programDirectory)
{
    return QDir(programDirectory).absoluteFilePath(QStringLiteral("Tavorine.hlp"));
}

int StartHelpViewer(const QString &programDirectory, const QString &helpFile)
{
    // The viewer is the one shipped beside the program, never another winhelp on the
    // search path. Its command line carries the path unquoted, as older viewers expect;
    // ours joins the pieces that a path with blanks falls into.
    const QString viewer = QDir(programDirectory).absoluteFilePath(QStringLiteral("winhelp.exe"));
    return StartDetachedCommandLine(viewer, QStringLiteral("winhelp ") + QDir::toNativeSeparators(helpFile),
                                    programDirectory);
}

QString HelpFileOfCommandLine(const QString &commandLine)
{
    // The program's name ends at the closing quote when it is quoted, else at the first
    // blank or tab; the blanks and tabs after it part it from the rest, as Windows' own
    // splitting has it.
    qsizetype at = 0;
    if (commandLine.startsWith(QLatin1Char('"'))) {
        const qsizetype quote = commandLine.indexOf(QLatin1Char('"'), 1);
        at = quote < 0 ? commandLine.size() : quote + 1;
    }
    while (at < commandLine.size() && commandLine[at] != QLatin1Char(' ') && commandLine[at] != QLatin1Char('\t'))
        ++at;
    while (at < commandLine.size() && (commandLine[at] == QLatin1Char(' ') || commandLine[at] == QLatin1Char('\t')))
        ++at;
    // A caller that quotes the path, as Explorer does, means the path inside the quotes.
    const QString rest = commandLine.mid(at);
    if (rest.size() >= 2 && rest.startsWith(QLatin1Char('"')) && rest.endsWith(QLatin1Char('"'))
        && rest.count(QLatin1Char('"')) == 2)
        return rest.mid(1, rest.size() - 2);
    return rest;
}

QString HelpFileOfViewer(const QStringList &)
{
    return HelpFileOfCommandLine(QString::fromWCharArray(GetCommandLineW()));
}
