#include "app/CommandLine.h"
#include "app/Startup.h"
#include "book/PhoneBookStore.h"
#include "platform/Platform.h"
#include "platform/ProcessSetup.h"
#include "ui/Controls.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    LetFileErrorsReachTheProgram();
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setApplicationVersion(QStringLiteral(TAVORINE_VERSION));
    ReadCommandLine(argc, argv);

    QApplication app(argc, argv);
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
