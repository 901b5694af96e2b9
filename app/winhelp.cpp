// The help viewer: shows the help file named on its command line.

#include "app/HelpViewerWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("winhelp"));
    // A path with blanks may arrive in pieces from a caller that split it; join them again.
    const QString helpFile = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    (new HelpViewerWindow(helpFile))->show();
    return app.exec();
}
