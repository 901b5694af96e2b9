#include "app/Startup.h"
#include "book/PhoneBookStore.h"
#include "platform/Platform.h"
#include "ui/Controls.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setApplicationVersion(QStringLiteral("2.00"));
    QApplication::setWindowIcon(ProgramIcon());
    InstallFontSubstitutes();

    Platform platform;
    PhoneBookStore modPhoneBook;
    if (!OpenMainWindow(modPhoneBook, platform))
        return 1;
    // The run ends when the last of the program's windows has closed.
    return app.exec();
}
