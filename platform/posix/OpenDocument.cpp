/*
 * Stands in for the Windows call on POSIX: only the Open verb is served, by handing the document,
 * plus any parameters as one further argument, to xdg-open.
 */
#include "platform/OpenDocument.h"

#include "platform/posix/StartProgram_p.h"

#include <QStandardPaths>

#include <cerrno>

int ShellExecute(WId, const QString &verb, const QString &document, const QString &parameters,
                 const QString &directory, int)
{
    // Any other verb gives EINVAL.
    if (verb.compare(QLatin1String("Open"), Qt::CaseInsensitive) != 0)
        return EINVAL;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return ENOENT;
    QStringList arguments{document};
    if (!parameters.isEmpty())
        arguments.append(parameters);
    return StartDetachedProgram(opener, arguments, directory);
}
