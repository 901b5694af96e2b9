// The least a Qt Widgets program does to show a window: the yardstick for Tavorine.exe's
// start under Wine, built with the same toolchain and Qt, and run from the same folder.

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
