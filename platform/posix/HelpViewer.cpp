/*
 * Finds the help file and starts its viewer, a program named winhelp, looked for in the program's
 * folder and in the installed viewer folder. A help file beside the program takes precedence over
 * the installed one.
 */
#include "platform/HelpViewer.h"

#include "platform/posix/StartProgram_p.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

// The build gives both, from its install rules.
const QString InstalledViewerDirectory = QStringLiteral(TAVORINE_INSTALLED_VIEWER_DIRECTORY);
const QString InstalledHelpDirectory = QStringLiteral(TAVORINE_INSTALLED_HELP_DIRECTORY);

QString HelpFilePath(const QString &programDirectory)
{
    const QString name = QStringLiteral("Tavorine.hlp");
    const QDir program(programDirectory);
    const QString beside = program.absoluteFilePath(name);
    const QString installed = QDir::cleanPath(program.absoluteFilePath(InstalledHelpDirectory + '/' + name));
    // The installed file is used only when none lies beside the program; when neither exists, the
    // path beside the program is returned anyway.
    return !QFileInfo::exists(beside) && QFileInfo::exists(installed) ? installed : beside;
}

int StartHelpViewer(const QString &programDirectory, const QString &helpFile)
{
    const QDir program(programDirectory);
    const QString viewer = FindProgram(QStringLiteral("winhelp"),
                                       {program.absolutePath(),
                                        QDir::cleanPath(program.absoluteFilePath(InstalledViewerDirectory))});
    // A viewer that cannot be found is reported as ENOENT, like a missing file.
    if (viewer.isEmpty())
        return ENOENT;
    return StartDetachedProgram(viewer, {helpFile}, programDirectory);
}

QString HelpFileOfViewer(const QStringList &arguments)
{
    // Only a single argument after the program's name is taken as the help file; any other count
    // gives an empty string.
    return arguments.size() == 2 ? arguments[1] : QString();
}
