// Saving from the main window when another program has changed PhoneBook.dat.

#include "MainWindowFixture.h"

#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

// The exact wording expected when the file was replaced before any save.
// theQuestionTellsWhatHappened builds its other wordings from the same two halves.
const QString ChangedQuestion =
    QStringLiteral("PhoneBook.dat has been changed by another program since Tavorine opened it.\n\n"
                   "Replace it with the phone book shown here? The other changes will be lost.");

// Another program puts its own book in place, as editors and backup tools do: a new file
// renamed over the old one.
void anotherProgramReplacesTheBook(const QString &directory, const QByteArray &bytes)
{
    // The new book is written under another name and renamed over the old one, so the book's path
    // becomes a different file and is never half-written.
    const QString incoming = QDir(directory).filePath("incoming");
    QFile file(incoming);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the other program's book");
    file.close();
    std::error_code error;
    std::filesystem::rename(QFileInfo(incoming).filesystemFilePath(),
                            QFileInfo(bookPath(directory)).filesystemFilePath(), error);
    if (error)
        qFatal("cannot put the other program's book in place");
}

// A one-entry book unlike anything the window holds, so comparing the file shows whose book ended
// on disk.
const QByteArray OtherBook = bookFileBytes({entry("Other")});

} // namespace

class TestFrmPhoneSave : public QObject
{
    Q_OBJECT

private slots:
    void aBookChangedOnDiskIsReplacedOnlyWithTheUsersWord_data()
    {
        QTest::addColumn<bool>("fromClosePrompt");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("File > Save, No") << false << MessageAnswer::No;
        QTest::newRow("File > Save, Esc") << false << MessageAnswer::Cancel;
        QTest::newRow("File > Save, Yes") << false << MessageAnswer::Yes;
        QTest::newRow("close prompt, No") << true << MessageAnswer::No;
        QTest::newRow("close prompt, Yes") << true << MessageAnswer::Yes;
    }
    void aBookChangedOnDiskIsReplacedOnlyWithTheUsersWord()
    {
        QFETCH(bool, fromClosePrompt);
        QFETCH(MessageAnswer, answer);
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        // Row 1 is B, so after the confirmed Delete the window holds only A, unsaved.
        app.window->lstNames->setCurrentRow(1);
        app.platform.answers = {MessageAnswer::Ok};
        app.trigger("mnuFileDelete");
        anotherProgramReplacesTheBook(app.platform.directory.path(), OtherBook);
        // The Delete's message is cleared so the counts below see only the save's.
        app.platform.shown.clear();

        if (fromClosePrompt) {
            // Closing first asks whether to save, answered Yes here. The changed-file question
            // then gets the row's answer, which is why two messages are expected.
            app.platform.answers = {MessageAnswer::Yes, answer};
            app.close();
        } else {
            app.platform.answers = {answer};
            app.trigger("mnuFileSave");
        }

        // No and Esc both keep the other program's book. Only Yes writes the window's.
        const bool replaced = answer == MessageAnswer::Yes;
        QCOMPARE(app.platform.shown.size(), fromClosePrompt ? 2 : 1);
        const ShownMessage &question = app.platform.shown.last();
        QCOMPARE(question.text, ChangedQuestion);
        QCOMPARE(question.title, QStringLiteral("Save"));
        QCOMPARE(question.buttons, MessageButtons::YesNo);
        QCOMPARE(question.defaultButton, MessageDefault::BackOut); // Enter throws nothing away
        QCOMPARE(app.file(), replaced ? bookFileBytes({entry("A")}) : OtherBook);
        // When the file is kept, the deleted B is still an unsaved change.
        QCOMPARE(app.book.BookChanged, !replaced);
        // The window goes away only on the close path answered Yes. A No keeps it open with its
        // edit.
        QCOMPARE(app.window.isNull(), fromClosePrompt && replaced);
        // The other program's book is kept where the save replaced it.
        QCOMPARE(QDir(app.platform.directory.path()).entryList(QDir::Files | QDir::Hidden),
                 replaced ? bookAndPrevious() : QStringList{BookFileName});
        if (replaced)
            QCOMPARE(readFileBytes(PreviousBookPath(app.platform.directory.path())), OtherBook);
    }

    // The window's own earlier save must not count as another program's change, so the second save
    // writes without asking.
    void aCopySavingTwiceInARowIsNeverAsked()
    {
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        app.trigger("mnuFileSave");
        app.window->lstNames->setCurrentRow(1);
        app.platform.answers = {MessageAnswer::Ok};
        app.trigger("mnuFileDelete");
        app.trigger("mnuFileSave");
        QCOMPARE(app.platform.shown.size(), 1); // the Delete's own question
        QCOMPARE(app.file(), bookFileBytes({entry("A")}));
        QVERIFY(!app.book.BookChanged);
    }

    void aBookMissingAtStartAndCreatedSinceIsAsked()
    {
        MainWindowFixture app;
        app.start(); // no file: the program leaves an empty one
        QCOMPARE(app.file(), QByteArray());
        // A file appearing where there was none gets the changed wording, not the removed one, and
        // No leaves it in place.
        anotherProgramReplacesTheBook(app.platform.directory.path(), OtherBook);
        app.platform.answers = {MessageAnswer::No};
        app.trigger("mnuFileSave");
        QCOMPARE(app.platform.shown.size(), 1);
        QCOMPARE(app.platform.shown[0].text, ChangedQuestion);
        QCOMPARE(app.file(), OtherBook);
    }

    // The question says what became of the file, and since when.
    void theQuestionTellsWhatHappened_data()
    {
        // Whether the window saved first picks "opened" or "last saved". Whether the file was
        // removed picks putting the book back or replacing.
        QTest::addColumn<bool>("savedBefore");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("question");
        const QString replace = "\n\nReplace it with the phone book shown here? The other changes will be lost.";
        const QString putBack = "\n\nSave the phone book shown here in its place?";
        QTest::newRow("changed") << false << false << ChangedQuestion;
        QTest::newRow("changed after a save")
            << true << false << "PhoneBook.dat has been changed by another program since Tavorine last saved it." + replace;
        QTest::newRow("removed") << false << true << "PhoneBook.dat has been removed since Tavorine opened it." + putBack;
        QTest::newRow("removed after a save")
            << true << true << "PhoneBook.dat has been removed since Tavorine last saved it." + putBack;
    }
    void theQuestionTellsWhatHappened()
    {
        QFETCH(bool, savedBefore);
        QFETCH(bool, removed);
        QFETCH(QString, question);
        MainWindowFixture app;
        app.start({entry("A")});
        if (savedBefore)
            app.trigger("mnuFileSave");
        if (removed)
            QVERIFY(QFile::remove(bookPath(app.platform.directory.path())));
        else
            anotherProgramReplacesTheBook(app.platform.directory.path(), OtherBook);
        // Yes in every row, so the one-entry book A ends on disk whether the file was removed or
        // replaced.
        app.platform.answers = {MessageAnswer::Yes};
        app.trigger("mnuFileSave");
        QCOMPARE(app.platform.shown.size(), 1);
        QCOMPARE(app.platform.shown[0].text, question);
        QCOMPARE(app.file(), bookFileBytes({entry("A")}));
    }
};

// QTEST_MAIN builds the application and runs each private slot. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestFrmPhoneSave)
#include "test_frmPhone_save.moc"
