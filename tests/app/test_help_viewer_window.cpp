#include "app/HelpViewerWindow.h"
#include "ui/Controls.h"

#include <QAccessible>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

class TestHelpViewerWindow : public QObject
{
    Q_OBJECT

private slots:
    void showsTheProgramsHelpFileAndSearchesIt()
    {
        HelpViewerWindow viewer(QStringLiteral(HELP_FILE));
        const QString text = viewer.page->toPlainText();
        QVERIFY(text.contains("PhoneBook.dat"));
        QVERIFY(text.contains("Save Changes?"));
        // Where the book lives, for a program beside its book and for an installed one.
        QVERIFY(text.contains("PhoneBook.dat: beside the program"));
        QVERIFY(text.contains("~/.local/share/Tavorine/"));
        QVERIFY(!text.contains("in the folder that holds the program"));
        QVERIFY(viewer.page->isReadOnly());
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Help - Tavorine.hlp"));

        viewer.search->setText("templates");
        QVERIFY(viewer.findNext());
        QCOMPARE(viewer.page->textCursor().selectedText(), QStringLiteral("templates"));
        viewer.search->setText("no such words anywhere");
        QVERIFY(!viewer.findNext());
        QCOMPARE(viewer.status->text(), QStringLiteral("Not found"));
    }

    // The viewer opens ready to search, in the middle of the screen, bearing the program's icon.
    void opensReadyToSearch()
    {
        auto *viewer = new HelpViewerWindow(QStringLiteral(HELP_FILE));
        viewer->show();
        QVERIFY(QTest::qWaitForWindowActive(viewer));
        QCOMPARE(QApplication::focusWidget(), viewer->search);
        const QRect screen = viewer->screen()->availableGeometry();
        // Centred as the window's frame allows: its position is the frame's, its size the inside's.
        const QPoint offCentre = viewer->geometry().center() - screen.center();
        QVERIFY2(offCentre.manhattanLength() <= 4, qPrintable(QStringLiteral("%1,%2 off the centre").arg(offCentre.x()).arg(offCentre.y())));
        QVERIFY(!viewer->windowIcon().isNull());
        QCOMPARE(viewer->windowIcon().cacheKey(), ProgramIcon().cacheKey());

        // A screen reader meets a window named by its title, not a filler.
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(viewer);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Help - Tavorine.hlp"));

        // "Not found" takes nothing from the search box.
        const int width = viewer->search->width();
        QTest::keyClicks(viewer->search, "no such words anywhere");
        QTest::keyClick(viewer->search, Qt::Key_Return);
        QCOMPARE(viewer->status->text(), QStringLiteral("Not found"));
        QApplication::processEvents();
        QCOMPARE(viewer->search->width(), width);
        viewer->close();
    }

    void saysClearlyWhenTheFileCannotBeRead()
    {
        QTemporaryDir directory;
        const QString missing = directory.filePath("Tavorine.hlp");
        HelpViewerWindow viewer(missing);
        QVERIFY(viewer.page->toPlainText().startsWith(QStringLiteral("The help file \"%1\" cannot be opened").arg(missing)));
        QVERIFY(!viewer.search->isEnabled());
    }
};

QTEST_MAIN(TestHelpViewerWindow)
#include "test_help_viewer_window.moc"
