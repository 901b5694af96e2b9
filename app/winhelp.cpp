// The help viewer: shows the help file named on its command line.

#include "app/CommandLine.h"
#include "app/HelpViewerWindow.h"
#include "platform/HelpViewer.h"
#include "platform/ProcessSetup.h"

#include <QApplication>
#include <QFile>

int main(int argc, char *argv[])
{
    // The command line is read before the window's application, which needs a display, so
    // that a wrong one is told in the terminal it was given in, display or not.
    ReachStartingConsole();
    NameProgramInErrors(argv[0]);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    const QString helpFile = HelpFileOfViewer(arguments);
    if (helpFile.isEmpty())
        ExitWithError(QStringLiteral("The help viewer takes one argument, the help file to show; it was given %1.")
                          .arg(argc - 1));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("winhelp"));
    (new HelpViewerWindow(helpFile))->show();
    return app.exec();
}
