// What the desktop sees of each of the program's windows: a role and a name for screen
// readers, and a place inside the screen, even for a window larger than the screen. The
// test runs at scale factor 2, which makes every window larger than the offscreen screen,
// as the editor is on a 1280 x 1024 screen at that factor.

#include "MainWindowFixture.h"

#include "app/HelpViewerWindow.h"
#include "ui/about/frmSplashPhoneBook.h"
#include "ui/editor/frmNewName.h"

#include <QAccessible>
#include <QFileInfo>
#include <QScreen>

class TestWindows : public QObject
{
    Q_OBJECT

    MainWindowFixture app_;

private slots:
    void initTestCase()
    {
        InstallFontSubstitutes();
        // Made whole before the start makes the book's folder current, which on Windows may
        // be on another drive than the help file.
        const QString helpFile = QFileInfo(QStringLiteral(HELP_FILE)).absoluteFilePath();
        app_.start({entry("A")});
        app_.trigger("mnuFileNew");
        app_.trigger("mnuHelpAbout");
        (new HelpViewerWindow(helpFile))->show();
    }

    void cleanupTestCase()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window != app_.window)
                window->close();
    }

    void eachWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("resizable");
        QTest::newRow("main window") << "frmPhone" << "Tavorine v2.0" << true;
        QTest::newRow("editor") << "frmNewName" << "New Phone Number & Address" << true;
        QTest::newRow("about box") << "frmSplashPhoneBook" << "About Tavorine" << false;
        QTest::newRow("help viewer") << "HelpViewerWindow" << "Help - Tavorine.hlp" << true;
    }
    void eachWindow()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(bool, resizable);
        QWidget *shown = nullptr;
        for (QWidget *candidate : QApplication::topLevelWidgets())
            if (candidate->objectName() == window && candidate->isVisible())
                shown = candidate;
        QVERIFY(shown);
        QVERIFY(QTest::qWaitForWindowExposed(shown));

        // A screen reader meets a window by its name, not a filler.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(shown);
        QCOMPARE(accessible->role(), QAccessible::Window);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        // ... and finds it among the program's windows.
        QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
        QVERIFY(application->indexOfChild(accessible) >= 0);
        QCOMPARE(accessible->parent(), application);

        // Larger than the screen, it still opens with its title bar in reach, and wholly
        // inside the screen where its size may change.
        const QRect area = shown->screen()->availableGeometry();
        QVERIFY2(shown->frameGeometry().width() > 0 && area.contains(shown->frameGeometry().topLeft()),
                 qPrintable(QStringLiteral("frame at %1,%2").arg(shown->frameGeometry().x()).arg(shown->frameGeometry().y())));
        if (resizable)
            QVERIFY2(area.contains(shown->frameGeometry()),
                     qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                    .arg(shown->frameGeometry().width())
                                    .arg(shown->frameGeometry().height())
                                    .arg(area.width())
                                    .arg(area.height())));
    }
};

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    TestWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_windows.moc"
