/*
 * Locates the help file beside the program and starts the winhelp viewer on it.
 */
#include "platform/HelpViewer.h"

#include "platform/StartProgram.h"

#include <QDir>

#include <cerrno>

QString HelpFilePath(const QString &programDirectory)
{
    return QDir(programDirectory).absoluteFilePath(QStringLiteral("Tavorine.hlp"));
}

int StartHelpViewer(const QString &programDirectory, const QString &helpFile)
{
    const QString viewer = FindProgram(QStringLiteral("winhelp"), programDirectory);
    // No viewer found is reported as ENOENT, the same number as a missing file.
    if (viewer.isEmpty())
        return ENOENT;
    return StartDetachedProgram(viewer, {helpFile}, programDirectory);
}
