#include "platform/HelpViewer.h"

#include "platform/windows/StartProgram.h"

#include <QDir>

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
