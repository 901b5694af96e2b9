#include "app/CommandLine.h"
#include "app/Startup.h"
#include "book/PhoneBookStore.h"
#include "ui/Platform.h"
#include "platform/ProcessSetup.h"
#include "ui/Controls.h"

#include <QApplication>


namespace {

// Qt aborts the run when no platform plugin starts, after lines of its own about the plugin;
// the user gets one line and exit code 1 instead. Only while the windows' application is
// being made: Qt's messages from then on are its own again.
void reportDisplayFailure(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type == QtFatalMsg)
        ExitWithError(QStringLiteral("the display could not be opened to show its windows."));
}

} // namespace

int main(int argc, char *argv[])
{
    LetFileErrorsReachTheProgram();
    ReachStartingConsole();
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setApplicationVersion(QStringLiteral(TAVORINE_VERSION));
    const QString missingDisplay = MissingDisplay(ReadCommandLine(argc, argv));
    if (!missingDisplay.isEmpty())
        ExitWithError(missingDisplay);

    const QtMessageHandler qtHandler = qInstallMessageHandler(reportDisplayFailure);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    // Ties the windows to the desktop entry, and so to its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVORINE_APP_ID));
    QApplication::setWindowIcon(ProgramIcon());
    InstallFontSubstitutes();

    Platform platform;
    PhoneBookStore modPhoneBook;
    if (!OpenMainWindow(modPhoneBook, platform))
        return 1;
    // The run ends when the last of the program's windows has closed.
    return app.exec();
}
