#include "book/PhoneBookStore.h"
#include "platform/Platform.h"
#include "ui/Controls.h"
#include "ui/main/frmPhone.h"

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
    auto *window = new frmPhone(modPhoneBook, platform);
    const BookFileResult loaded = window->LoadStep();
    if (!loaded.ok) {
        // The file is not one this program may overwrite: say why and leave it alone.
        delete window;
        platform.ShowMessage(nullptr, loaded.error);
        return 1;
    }
    window->show();
    // The run ends when the last of the program's windows has closed.
    return app.exec();
}
