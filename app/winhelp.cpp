// The help viewer: shows the help file named on its command line.

#include "app/HelpViewerWindow.h"
#include "platform/HelpViewer.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("winhelp"));
    // A path with blanks may arrive in pieces; it is one path again.
    const QString helpFile = HelpFileOfViewer(QApplication::arguments());
    (new HelpViewerWindow(helpFile))->show();
    return app.exec();
}
