#include "MainWindowFixture.h"

#include "FailingSave.h"

#include "platform/BookLocation.h"

#include <QPushButton>

class TestFrmPhoneCommands : public QObject
{
    Q_OBJECT

private slots:
    void deleteSelectsTheEntryBefore_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("shown");
        QTest::newRow("A") << 0 << QStringList{"B", "C"} << "B";
        QTest::newRow("B") << 1 << QStringList{"A", "C"} << "A";
        QTest::newRow("C") << 2 << QStringList{"A", "B"} << "B";
    }
    void deleteSelectsTheEntryBefore()
    {
        QFETCH(int, selected);
        QFETCH(QStringList, left);
        QFETCH(QString, shown);
        MainWindowFixture app;
        app.start({entry("A"), entry("B"), entry("C")});
        app.window->lstNames->setCurrentRow(selected);
        app.platform.answers = {MessageAnswer::Ok};
        QTest::mouseClick(app.window->cmdDelete, Qt::LeftButton);

        QCOMPARE(app.platform.shown.size(), 1);
        QCOMPARE(app.platform.shown[0].text, QStringLiteral("Are You Sure?"));
        QCOMPARE(app.platform.shown[0].title, QStringLiteral("Delete All Information"));
        QCOMPARE(app.platform.shown[0].buttons, MessageButtons::OkCancel);
        QCOMPARE(app.listedNames(), left);
        QCOMPARE(app.selectedName(), shown);
        QCOMPARE(app.window->txtNotes->text(), shown + " notes");
        QVERIFY(app.book.BookChanged);
    }

    void deleteAnsweredWithCancelChangesNothing()
    {
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        app.window->lstNames->setCurrentRow(1);
        app.platform.answers = {MessageAnswer::Cancel};
        app.trigger("mnuFileDelete");
        QCOMPARE(app.platform.shown.size(), 1);
        QCOMPARE(app.listedNames(), (QStringList{"A", "B"}));
        QCOMPARE(app.selectedName(), QStringLiteral("B"));
        QVERIFY(!app.book.BookChanged);
    }

    void theLastEntryCannotBeDeleted_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<bool>("withFile");
        QTest::newRow("menu, no file") << true << false;
        QTest::newRow("button, no file") << false << false;
        QTest::newRow("menu, after deleting down to one") << true << true;
        QTest::newRow("button, after deleting down to one") << false << true;
    }
    void theLastEntryCannotBeDeleted()
    {
        QFETCH(bool, fromMenu);
        QFETCH(bool, withFile);
        MainWindowFixture app;
        if (withFile) {
            app.start({entry("A"), entry("B")});
            app.window->lstNames->setCurrentRow(1);
            app.platform.answers = {MessageAnswer::Ok};
            app.trigger("mnuFileDelete");
            QCOMPARE(app.selectedName(), QStringLiteral("A"));
            app.platform.shown.clear();
            app.book.BookChanged = false;
        } else {
            app.start();
        }
        if (fromMenu)
            app.trigger("mnuFileDelete");
        else
            QTest::mouseClick(app.window->cmdDelete, Qt::LeftButton);
        QVERIFY(app.platform.shown.isEmpty());
        QCOMPARE(app.window->lstNames->count(), 1);
        QVERIFY(!app.book.BookChanged);
    }

    void sortSelectsTheFirstNameAndLeavesBookChangedAlone()
    {
        MainWindowFixture app;
        app.start({entry("delta"), entry("Echo"), entry("alpha"), entry("Bravo")});
        const QByteArray before = app.file();
        app.window->lstNames->setCurrentRow(2);
        app.trigger("mnuFileSort");
        QCOMPARE(app.listedNames(), (QStringList{"Bravo", "Echo", "alpha", "delta"}));
        QCOMPARE(app.selectedName(), QStringLiteral("Bravo"));
        QCOMPARE(app.shownTexts(), (QStringList{"Bravo phones", "Bravo address", "Bravo", "Bravo notes", "Bravo"}));
        QVERIFY(!app.book.BookChanged);

        app.close(); // no prompt, and the file keeps its order
        QVERIFY(app.platform.shown.isEmpty());
        QVERIFY(!app.window);
        QCOMPARE(app.file(), before);
    }

    void saveWritesEvenWhenNothingChanged()
    {
        MainWindowFixture app;
        app.start();
        app.trigger("mnuFileSave");
        QCOMPARE(app.file(), fromHex("2D 30 39 2F 32 32 2F 30 30 2D 00 00 00 00 00 00 00 00 00 00"));
        QVERIFY(app.platform.shown.isEmpty());
    }

    void firstSaveMakesTheBookFolder()
    {
        MainWindowFixture app;
        app.platform.bookFolder = "data/Tavorine";
        app.start();
        QVERIFY(!QFileInfo::exists(app.platform.BookDirectory())); // reading makes no folder
        app.trigger("mnuFileSave");
        QVERIFY(app.platform.shown.isEmpty());
        QCOMPARE(readBookFile(app.platform.BookDirectory()),
                 fromHex("2D 30 39 2F 32 32 2F 30 30 2D 00 00 00 00 00 00 00 00 00 00"));
        QVERIFY(!QFileInfo::exists(bookPath(app.platform.directory.path())));
    }

    void aBookThatCannotBeChangedWhereItIsIsShownAndSavedToTheDataFolder()
    {
        // A book beside the program on a read-only medium, and no book in the data folder yet.
        MainWindowFixture app;
        app.platform.readFolder = "cd";
        app.platform.bookFolder = "data/Tavorine";
        const QString cd = app.platform.directory.filePath("cd");
        QVERIFY(QDir().mkpath(cd));
        const QByteArray onTheCd = bookFileBytes({{"Kept", "", "", "555"}});
        writeBookFile(cd, onTheCd);
        app.start();
        QCOMPARE(app.window->lstNames->itemText(0), QStringLiteral("Kept"));
        app.trigger("mnuFileSave");
        QCOMPARE(app.platform.shown.size(), 1);
        QCOMPARE(app.platform.shown[0].text,
                 QStringLiteral("The phone book was read from \"%1\", where it cannot be changed. It has been saved to "
                                "\"%2\", where Tavorine keeps it from now on.")
                     .arg(QDir::toNativeSeparators(bookPath(cd)),
                          QDir::toNativeSeparators(bookPath(app.platform.BookDirectory()))));
        QCOMPARE(readBookFile(app.platform.BookDirectory()), onTheCd);
        QCOMPARE(readBookFile(cd), onTheCd);
        // From then on the saves go there without a word.
        app.trigger("mnuFileSave");
        QCOMPARE(app.platform.shown.size(), 1);
    }

    void bookFolderThatCannotBeMadeIsReported()
    {
        MainWindowFixture app;
        app.platform.bookFolder = "data/Tavorine";
        writeBookFile(app.platform.directory.path(), "in the way");
        QVERIFY(QFile::rename(bookPath(app.platform.directory.path()), app.platform.directory.filePath("data")));
        app.start();
        app.trigger("mnuFileSave");
        // The reason is each system's own words (tested with the making of folders), given as they come.
        const QString reason = CreateBookDirectory(app.platform.BookDirectory());
        QVERIFY(!reason.isEmpty());
        QCOMPARE(app.platform.shown.size(), 1);
        QCOMPARE(app.platform.shown[0].text, QStringLiteral("The phone book could not be saved: the folder \"%1\" could "
                                                            "not be created: %2.")
                                                 .arg(QDir::toNativeSeparators(app.platform.BookDirectory()), reason));
        QVERIFY(app.window);
    }

    void closePrompt_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Yes saves and closes") << MessageAnswer::Yes << true << true;
        QTest::newRow("No closes without saving") << MessageAnswer::No << true << false;
        QTest::newRow("Cancel keeps the window") << MessageAnswer::Cancel << false << false;
    }
    void closePrompt()
    {
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        app.trigger("mnuFileSave"); // a save just before does not spare the prompt after a delete
        app.window->lstNames->setCurrentRow(1);
        app.platform.answers = {MessageAnswer::Ok, answer};
        app.trigger("mnuFileDelete");
        const QByteArray before = app.file();

        app.close();
        QCOMPARE(app.platform.shown.size(), 2);
        QCOMPARE(app.platform.shown[1].text, QStringLiteral("Save Changes?"));
        QCOMPARE(app.platform.shown[1].title, QStringLiteral("Exit"));
        QCOMPARE(app.platform.shown[1].buttons, MessageButtons::YesNoCancel);
        QCOMPARE(app.window.isNull(), closes);
        QCOMPARE(app.file(), saved ? bookFileBytes({entry("A")}) : before);
        if (!closes) {
            QVERIFY(app.book.BookChanged);
            QCOMPARE(app.listedNames(), QStringList{"A"});
            app.platform.answers = {MessageAnswer::Cancel};
            app.close(); // asks again
            QCOMPARE(app.platform.shown.size(), 3);
            QVERIFY(app.window);
        }
    }

    void closingWithoutChangesAsksNothing()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        app.close();
        QVERIFY(!app.window);
        QVERIFY(app.platform.shown.isEmpty());
    }

    void failedSaveIsReportedAndKeepsTheChanges()
    {
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        const QByteArray before = app.file();
        app.platform.answers = {MessageAnswer::Ok, MessageAnswer::Yes};
        app.trigger("mnuFileDelete");

        {
            FailingSave failing;
            app.close();
        }

        QCOMPARE(app.platform.shown.size(), 3);
        const QString report = app.platform.shown[2].text;
        QVERIFY2(report.contains(QDir::toNativeSeparators(bookPath(app.platform.directory.path())))
                     && report.contains(FailingSave::reason()),
                 qPrintable(report));
        QCOMPARE(app.platform.shown[2].buttons, MessageButtons::Ok);
        QVERIFY(app.window); // the changes are not lost
        QVERIFY(app.book.BookChanged);
        QCOMPARE(app.file(), before);
    }

    void unstorableCharactersNeedTheUsersWord_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("No writes nothing") << MessageAnswer::No;
        QTest::newRow("Yes saves with question marks") << MessageAnswer::Yes;
    }
    void unstorableCharactersNeedTheUsersWord()
    {
        QFETCH(MessageAnswer, answer);
        MainWindowFixture app;
        // Only an entry the editor made can hold such characters; a loaded one is stored as read.
        app.start({entry("A")});
        const QByteArray before = app.file();
        app.book.AppendEntry({"B", "B address", QStringLiteral("\u03A9mega"), "B phones"});
        app.book.BookChanged = true;
        app.window->lstNames->setCurrentRow(1);
        app.platform.answers = {answer};
        app.trigger("mnuFileSave");
        QCOMPARE(app.platform.shown.size(), 1);
        QVERIFY(app.platform.shown[0].text.contains("Entry 2: B"));
        QVERIFY(app.platform.shown[0].text.contains("\"?\""));
        QCOMPARE(app.platform.shown[0].buttons, MessageButtons::YesNo);
        QCOMPARE(app.platform.shown[0].defaultButton, MessageDefault::BackOut); // Enter throws nothing away
        if (answer == MessageAnswer::No) {
            QCOMPARE(app.file(), before);
            QVERIFY(app.book.BookChanged);
            return;
        }
        QCOMPARE(app.file(), bookFileBytes({entry("A"), {"B", "B address", "?mega", "B phones"}}));
        QVERIFY(!app.book.BookChanged);
        // The window shows what the file holds, and the next save has nothing to ask.
        QCOMPARE(app.selectedName(), QStringLiteral("B"));
        QCOMPARE(app.window->txtNotes->text(), QStringLiteral("?mega"));
        QCOMPARE(app.book.EntryAt(1), (PhoneEntry{"B", "B address", "?mega", "B phones"}));
        app.trigger("mnuFileSave");
        QCOMPARE(app.platform.shown.size(), 1);
        QCOMPARE(app.file(), bookFileBytes({entry("A"), {"B", "B address", "?mega", "B phones"}}));
    }

    void tooLongTextStopsTheSave()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        const QByteArray before = app.file();
        app.book.AppendEntry({"B", QString(70000, 'x'), "B notes", "B phones"}); // as the editor makes it
        app.trigger("mnuFileSave");
        QCOMPARE(app.platform.shown.size(), 1);
        // One unit throughout, bytes in the file, as the limit is.
        QCOMPARE(app.platform.shown[0].text,
                 QStringLiteral("The phone book was not saved: Entry 2 (\"B\") has address text that is too long: "
                                "it takes 70000 bytes in the file, 4466 more than the 65534 a text may take (each "
                                "character takes one byte, each line break two). Shorten it and save again."));
        QCOMPARE(app.file(), before);
    }
};

QTEST_MAIN(TestFrmPhoneCommands)
#include "test_frmPhone_commands.moc"
