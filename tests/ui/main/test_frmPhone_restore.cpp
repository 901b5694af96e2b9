// File > Restore Previous Book: the book that the last save replaced comes back into the
// window, after a question that says when it was saved and how many entries it has, as
// changes that only a save writes.

#include "MainWindowFixture.h"

#include <QFileInfo>
#include <QLocale>
#include <QMenu>

namespace {

QString previousPath(const MainWindowFixture &app)
{
    return PreviousBookPath(app.platform.directory.path());
}

QAction *restoreItem(const MainWindowFixture &app)
{
    return app.window->findChild<QAction *>(QStringLiteral("mnuFileRestore"));
}

// Adds an entry as the editor would, and saves.
void addAndSave(MainWindowFixture &app, const QByteArray &name)
{
    app.book.AppendEntry({QString::fromLatin1(name), {}, {}, {}});
    app.book.BookChanged = true;
    app.trigger("mnuFileSave");
}

} // namespace

class TestFrmPhoneRestore : public QObject
{
    Q_OBJECT

private slots:
    void theItemFollowsExportAndWaitsForASave()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        const QList<QAction *> items = app.window->findChild<QMenu *>(QStringLiteral("mnuFile"))->actions();
        const int restore = items.indexOf(restoreItem(app));
        QVERIFY(restore > 0);
        QCOMPARE(items[restore]->text(), QStringLiteral("Restore &Previous Book..."));
        QVERIFY(items.indexOf(app.window->findChild<QAction *>(QStringLiteral("mnuFileExport"))) < restore);
        QVERIFY(!restoreItem(app)->isEnabled()); // no save has replaced a book yet
        addAndSave(app, "B");
        QVERIFY(restoreItem(app)->isEnabled());
    }

    void thePreviousBookComesBackAsChangesOnlyWhenTheUserSaysYes_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("Yes") << MessageAnswer::Yes;
        QTest::newRow("No") << MessageAnswer::No;
    }
    void thePreviousBookComesBackAsChangesOnlyWhenTheUserSaysYes()
    {
        QFETCH(MessageAnswer, answer);
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        const QByteArray before = app.file();
        addAndSave(app, "C");
        const QByteArray saved = app.file();
        app.platform.shown.clear();
        app.platform.answers = {answer};
        app.trigger("mnuFileRestore");

        QCOMPARE(app.platform.shown.size(), 1);
        const ShownMessage &question = app.platform.shown[0];
        const QString when = QLocale().toString(QFileInfo(previousPath(app)).lastModified(), QLocale::LongFormat);
        QCOMPARE(question.text,
                 QStringLiteral("Replace the phone book with the one saved before the last save?\n\n"
                                "That book, \"%1\", was saved on %2 and has 2 entries. It takes the place of the book "
                                "shown here, as changes that are saved only when you save them.")
                     .arg(QDir::toNativeSeparators(previousPath(app)), when));
        QCOMPARE(question.buttons, MessageButtons::YesNo);
        QCOMPARE(question.defaultButton, MessageDefault::BackOut);
        QCOMPARE(app.file(), saved); // nothing is written either way
        if (answer == MessageAnswer::No) {
            QCOMPARE(app.listedNames(), (QStringList{"A", "B", "C"}));
            QVERIFY(!app.book.BookChanged);
            return;
        }
        QCOMPARE(app.listedNames(), (QStringList{"A", "B"}));
        QCOMPARE(app.selectedName(), QStringLiteral("A"));
        QVERIFY(app.book.BookChanged);
        // The user checks it and saves: the book shown replaces the file without a question
        // about another program, and the book it replaces is kept in turn.
        app.platform.shown.clear();
        app.trigger("mnuFileSave");
        QVERIFY2(app.platform.shown.isEmpty(), qPrintable(app.platform.shown.value(0).text));
        QCOMPARE(app.file(), before);
        QCOMPARE(readFileBytes(previousPath(app)), saved);
    }

    void aBackupThatCannotBeReadSaysWhyAndChangesNothing()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        writeFileBytes(previousPath(app), "not a phone book");
        QVERIFY(!restoreItem(app)->isEnabled());
        // The File menu, as it opens, finds the file that another program put there.
        emit app.window->findChild<QMenu *>(QStringLiteral("mnuFile"))->aboutToShow();
        QVERIFY(restoreItem(app)->isEnabled());
        app.platform.shown.clear();
        app.trigger("mnuFileRestore");
        QCOMPARE(app.platform.shown.size(), 1);
        QVERIFY2(app.platform.shown[0].text.startsWith(
                     QStringLiteral("The phone book saved before the last save cannot be restored. \"%1\" is not a "
                                    "phone book this program can read")
                         .arg(QDir::toNativeSeparators(previousPath(app)))),
                 qPrintable(app.platform.shown[0].text));
        QCOMPARE(app.listedNames(), QStringList{"A"});
        QVERIFY(!app.book.BookChanged);
    }
};

QTEST_MAIN(TestFrmPhoneRestore)
#include "test_frmPhone_restore.moc"
