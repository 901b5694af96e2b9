#include "app/HelpViewerWindow.h"
#include "ui/Controls.h"

#include <QAccessible>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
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

    // The help file is the one made for this system: where the book is, how to bring in an
    // older book, and how its characters are stored, as they are here and nowhere else.
    void tellsWhatIsTrueOnThisSystem_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("there");
#ifdef Q_OS_WIN
        const bool windows = true;
#else
        const bool windows = false;
#endif
        QTest::newRow("a portable copy's book") << "keeps your book beside Tavorine.exe" << windows;
        QTest::newRow("an installed copy's book") << "%APPDATA%\\Tavorine\\PhoneBook.dat" << windows;
        QTest::newRow("the ANSI code page") << "Windows' ANSI code page" << windows;
        QTest::newRow("a double-byte code page") << "in the Japanese, Chinese and Korean" << windows;
        QTest::newRow("a book from another code page") << "A book written on a Windows set to another code page"
                                                       << windows;
        QTest::newRow("Linux's data folder") << "~/.local/share/Tavorine/PhoneBook.dat" << !windows;
        QTest::newRow("XDG_DATA_HOME") << "$XDG_DATA_HOME" << !windows;
        QTest::newRow("Linux's prefixes") << "/usr" << !windows;
        QTest::newRow("Windows-1252 alone") << "Western European character set of Windows (Windows-1252)"
                                            << !windows;
        QTest::newRow("an older book brought in") << "Bringing in a book from an older copy" << true;
        QTest::newRow("what to do when the book is in use") << "another program holds the file open: close that "
                                                               "program, then start Tavorine again" << true;
        QTest::newRow("the keys that switch pages") << "Ctrl+Tab" << true;
        QTest::newRow("the key that closes help") << "Esc" << true;
        QTest::newRow("a placeholder left unfilled") << "@" << false;
    }
    void tellsWhatIsTrueOnThisSystem()
    {
        QFETCH(QString, words);
        QFETCH(bool, there);
        HelpViewerWindow viewer(QStringLiteral(HELP_FILE));
        const QString text = viewer.page->toPlainText().simplified();
        QCOMPARE(text.contains(words), there);
    }

    // Esc closes the viewer, wherever the focus is in it.
    void escapeCloses_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("in the search box") << "search";
        QTest::newRow("on the page") << "page";
    }
    void escapeCloses()
    {
        QFETCH(QString, focus);
        QPointer<HelpViewerWindow> viewer = new HelpViewerWindow(QStringLiteral(HELP_FILE));
        viewer->show();
        QVERIFY(QTest::qWaitForWindowActive(viewer));
        QWidget *focused = viewer->findChild<QWidget *>(focus);
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Escape);
        QVERIFY(!viewer->isVisible());
        QTRY_VERIFY(viewer.isNull()); // it goes once closed
    }

    void saysClearlyWhenTheFileCannotBeRead()
    {
        QTemporaryDir directory;
        const QString missing = directory.filePath("Tavorine.hlp");
        HelpViewerWindow viewer(missing);
        const QString text = viewer.page->toPlainText();
        QVERIFY(text.startsWith(QStringLiteral("The help file \"%1\" cannot be opened: ").arg(missing)));
        QVERIFY2(text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1String("..")), qPrintable(text));
        QVERIFY(!viewer.search->isEnabled());
    }

    // The viewer shows the one file it is given. A command line that names none, or (where
    // each argument comes whole) more than one, is refused in one line, with no window.
    void refusesACommandLineWithoutOneFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList();
#ifndef Q_OS_WIN // Windows' viewer takes all of its command line as the path, blanks and all
        QTest::newRow("two") << QStringList{HELP_FILE, HELP_FILE};
        QTest::newRow("a path in pieces") << QStringList{"My", "Books/Tavorine.hlp"};
#endif
    }
    void refusesACommandLineWithoutOneFile()
    {
        QFETCH(QStringList, arguments);
        QProcess viewer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name)); // it must not come as far as a window
        viewer.setProcessEnvironment(environment);
        viewer.start(QCoreApplication::applicationDirPath() + "/winhelp", arguments);
        QVERIFY(viewer.waitForFinished(60000));
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 1);
        const QString error = QString::fromLocal8Bit(viewer.readAllStandardError()).replace("\r\n", "\n");
        QCOMPARE(error.section(": ", 1), QStringLiteral("The help viewer takes one argument, the help file to show; it "
                                                         "was given %1.\n")
                                             .arg(arguments.size()));
        QVERIFY2(error.startsWith("winhelp"), qPrintable(error));
    }
};

QTEST_MAIN(TestHelpViewerWindow)
#include "test_help_viewer_window.moc"
