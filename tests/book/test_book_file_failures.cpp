// Every way a save can fail leaves the old book byte for byte, the book kept before it as it
// was, and nothing else beside it; a save that is in place but not confirmed on the disk says
// so, and counts as saved.

#include "BookFixture.h"
#include "ChildProcess.h"
#include "FaultySystemCalls.h"
#include "Unprivileged.h"

#include "platform/SystemError.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Tests that every failed save leaves the old book byte for byte, the book kept before it
// untouched, and no other file in the folder, and that a save that is in place but not confirmed
// is reported that way and still counts as saved. Most tests build a changed store with
// changedBook, whose file identity and bytes come from the book that init has just written. They
// then run SaveBook, sometimes inside a FaultySystemCalls scope that makes one SaveStep fail with
// a chosen errno, and check the outcome, the exact message, BookChanged and the folder's files.
// Because dir_ is one folder shared by every test of the object, init restores its permissions and
// rewrites both files before each test. Tests that need permission checks or a file-size limit run
// the save in a child process or as an unprivileged user, so the test process itself is not
// affected.
const QByteArray OlderBook = bookFileBytes({{"Older", "", "", "554"}});
const QByteArray OldBook = bookFileBytes({{"Old", "address", "notes", "555"}});
const QByteArray NewBook = bookFileBytes({{"New", "", "", "1"}});

// The book as the program holds it after reading the book in directory and changing it
// into these entries.
PhoneBookStore changedBook(const QString &directory, const QVector<PhoneEntry> &entries)
{
    // Identity and bytes both come from the file now on disk, so the save's check that the book
    // still holds what was read passes; without them the save would stop as ChangedOnDisk before
    // it reached the step under test.
    PhoneBookStore book = bookOfNewEntries(entries);
    book.BookFileIdentity = FileIdentity::ofPath(bookPath(directory));
    book.BookFileBytes = readBookFile(directory); // as a load leaves them
    book.BookChanged = true;
    return book;
}

// With phones "1" this gives exactly the entries of NewBook, which is what the folder must hold
// after any save that succeeds.
PhoneBookStore bookWithPhones(const QString &directory, const QString &phones)
{
    return changedBook(directory, {{"New", "", "", phones}});
}

// Hidden and system entries are listed too, so a leftover temporary file cannot escape by its
// name; folders are not listed.
QStringList filesIn(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

// Registered so that QFETCH can take SaveStep and BookFileOutcome values as data columns.
Q_DECLARE_METATYPE(SaveStep)
Q_DECLARE_METATYPE(BookFileOutcome)

class TestBookFileFailures : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    // Saves a book that would replace OldBook, expecting the save to fail for reason.
    void expectFailedSave(PhoneBookStore &book, const QString &reason)
    {
        // Any failure must leave BookChanged set so the edits are still pending, the book and its
        // backup as init wrote them, and exactly those two files.
        const BookFileResult result = SaveBook(book, dir_.path());
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QVERIFY(book.BookChanged);
        QCOMPARE(readBookFile(dir_.path()), OldBook);
        QCOMPARE(readFileBytes(PreviousBookPath(dir_.path())), OlderBook);
        QCOMPARE(filesIn(dir_.path()), bookAndPrevious());
    }

    // The steps that give the new file the book's attributes say which one could not be kept.
    // The open book is looked at first, by the check that it still holds what was read.
    static QString reasonOf(SaveStep step, int error, bool keeping)
    {
        // Wraps the step's own reason in the backup message by recursing once with keeping false;
        // for example MakeLink with EIO gives the backup sentence with the EIO text in brackets.
        if (keeping)
            return QStringLiteral("the file it replaces could not be kept as \"PhoneBook.bak\" (%1)")
                .arg(reasonOf(step, error, false));
        // Only the mode and access-list steps name what could not be kept; every other step
        // reports just the system's error text.
        if (step == SaveStep::GiveMode)
            return QStringLiteral("its permissions could not be kept (%1)").arg(SystemErrorText(error));
        if (step == SaveStep::RemoveAttribute)
            return QStringLiteral("its access control list could not be kept (%1)").arg(SystemErrorText(error));
        return SystemErrorText(error);
    }

private slots:
    void init()
    {
        // A test may leave the folder read-only; owner write is restored first, or the remove and
        // writes below would fail.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                               | QFile::ExeOther);
        // A test may leave a book that its user may not write; a new one takes its place.
        QFile::remove(bookPath(dir_.path()));
        // The book and its backup are rewritten before every test, so each starts from OldBook and
        // OlderBook whatever the test before it left behind.
        writeBookFile(dir_.path(), OldBook);
        writeFileBytes(PreviousBookPath(dir_.path()), OlderBook);
    }

    void eachStepFailing_data()
    {
        QTest::addColumn<bool>("unnamedFiles");
        QTest::addColumn<SaveStep>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("shortWrites");
        QTest::addColumn<BookFileOutcome>("outcome");
        QTest::addColumn<int>("spared");    // the first calls of the step that succeed
        QTest::addColumn<bool>("keeping"); // the step failing keeps the book replaced

        using O = BookFileOutcome;
        // Every row is added twice, once for each kind of temporary file, and openTemporary is the
        // opening step of the kind in use.
        for (const bool unnamed : {true, false}) {
            const auto row = [unnamed](const char *name) -> QTestData & {
                return QTest::addRow("%s temporary file: %s", unnamed ? "unnamed" : "named", name) << unnamed;
            };
            const SaveStep openTemporary = unnamed ? SaveStep::OpenUnnamed : SaveStep::OpenNamed;
            row("the book cannot be read again for the check") << SaveStep::ReadAt << EIO << 0 << O::NotSaved << 0 << false;
            // Error 0 installs no failure, so the single short write is the only fault, and the
            // save has to continue the write to finish with Done.
            row("a short write is continued") << SaveStep::Write << 0 << 1 << O::Done << 0 << false;
            row("a short write, then a full disk") << SaveStep::Write << ENOSPC << 1 << O::NotSaved << 0 << false;
            row("full disk on writing") << SaveStep::Write << ENOSPC << 0 << O::NotSaved << 0 << false;
            row("full disk on creating the file") << openTemporary << ENOSPC << 0 << O::NotSaved << 0 << false;
            row("too many open files for the file") << openTemporary << EMFILE << 0 << O::NotSaved << 0 << false;
            row("input/output error on writing") << SaveStep::Write << EIO << 0 << O::NotSaved << 0 << false;
            row("file-size limit") << SaveStep::Write << EFBIG << 0 << O::NotSaved << 0 << false;
            row("data sync fails") << SaveStep::SyncData << EIO << 0 << O::NotSaved << 0 << false;
            row("close reports a lost write") << SaveStep::Close << EIO << 0 << O::NotSaved << 0 << false;
            // The first rename is spared and succeeds, so the book replaced already sits under the
            // backup's name when the new book's own rename fails.
            row("rename fails") << SaveStep::Rename << EIO << 0 << O::NotSaved << 1 << false;
            row("directory cannot be opened") << SaveStep::OpenDirectory << EMFILE << 0 << O::NotSaved << 0 << false;
            // The rename has already put the new book in place, so a failed directory sync can
            // only downgrade the outcome to SavedUnconfirmed.
            row("directory sync fails after the rename") << SaveStep::SyncDirectory << EIO << 0 << O::SavedUnconfirmed << 0 << false;
            // A missing lock facility does not stop the save, unlike the errors that end in
            // NotSaved.
            row("the file system has no locks for folders") << SaveStep::LockDirectory << ENOLCK << 0 << O::Done << 0 << false;
            row("the book cannot be looked at") << SaveStep::Status << EIO << 0 << O::NotSaved << 0 << false;
            row("the book may not be written") << SaveStep::MayWrite << EACCES << 0 << O::NotSaved << 0 << false;
            row("the folder cannot be searched for leftovers") << SaveStep::ListDirectory << EMFILE << 0 << O::Done << 0 << false;
            row("the file system has no locks for files") << SaveStep::LockFile << ENOLCK << 0 << O::Done << 0 << false;
            row("the new file or its folder cannot be looked at") << SaveStep::FileStatus << EIO << 0 << O::NotSaved << 0 << false;
            row("the new file cannot be given the book's mode") << SaveStep::GiveMode << EPERM << 0 << O::NotSaved << 0 << false;
            row("no descriptor left to keep the lock") << SaveStep::Duplicate << EMFILE << 0 << O::NotSaved << 0 << false;
            row("a name on the way to the book cannot be looked at") << SaveStep::LinkStatus << EACCES << 0
                                                                     << O::NotSaved << 0 << false;
            row("the book's extended attributes cannot be listed") << SaveStep::ListAttributes << EIO << 0
                                                                   << O::NotSaved << 0 << false;
            // ENOTSUP means the file system has no attributes at all and the save goes on, whereas
            // EIO on the same step stops it.
            row("a file system without extended attributes") << SaveStep::ListAttributes << ENOTSUP << 0 << O::Done << 0 << false;
            row("the folder's access control list cannot be taken off the new file")
                << SaveStep::RemoveAttribute << EPERM << 0 << O::NotSaved << 0 << false;
            row("a file system without access control lists") << SaveStep::RemoveAttribute << ENOTSUP << 0 << O::Done << 0 << false;
            // The book replaced gets its second name before the new book takes its place.
            row("the book's second name cannot be made") << SaveStep::MakeLink << EIO << 0 << O::NotSaved << 0 << true;
            // EPERM and EMLINK on the link make the save fall back to a copy and succeed, whereas
            // EIO on the link stops it.
            row("no hard links: the book is copied") << SaveStep::MakeLink << EPERM << 0 << O::Done << 0 << false;
            row("too many links to the book: it is copied") << SaveStep::MakeLink << EMLINK << 0 << O::Done << 0
                                                           << false;
            // With nothing spared, the first rename fails, so the backup cannot take the book's
            // place and the row is a keeping one.
            row("the book kept before cannot be replaced") << SaveStep::Rename << EACCES << 0 << O::NotSaved << 0
                                                          << true;
            row("the name of the book kept before cannot be looked at") << SaveStep::NameStatus << EIO << 0 << O::Done
                                                                        << 0 << false;
            // Only the unnamed path has a naming step, and ENOENT there makes the save fall back
            // to a named file.
            if (unnamed)
                row("the system will not name the file: a named one instead") << SaveStep::GiveName << ENOENT << 0
                                                                               << O::Done << 0 << false;
        }
    }
    void eachStepFailing()
    {
        QFETCH(bool, unnamedFiles);
        QFETCH(SaveStep, step);
        QFETCH(int, error);
        QFETCH(int, shortWrites);
        QFETCH(BookFileOutcome, outcome);
        QFETCH(int, spared);
        QFETCH(bool, keeping);
        PhoneBookStore book = bookWithPhones(dir_.path(), "1");
        BookFileResult result;
        {
            FaultySystemCalls system;
            if (!unnamedFiles)
                system.withoutUnnamedFiles();
            // A row with error 0 leaves the step unfailed; spared and shortWrites are still
            // applied.
            if (error)
                system.failures[step] = error;
            system.spared[step] = spared;
            system.shortWrites = shortWrites;
            result = SaveBook(book, dir_.path());
        }

        // Native separators are used because the expected message quotes the path that way.
        const QString path = QDir::toNativeSeparators(bookPath(dir_.path()));
        const bool saved = outcome == BookFileOutcome::Done || outcome == BookFileOutcome::SavedUnconfirmed;
        QString message;
        if (outcome == BookFileOutcome::SavedUnconfirmed)
            message = QStringLiteral("The phone book was saved to \"%1\", but the system could not confirm that it "
                                     "reached the disk: %2.")
                          .arg(path, SystemErrorText(error));
        else if (!saved)
            message = QStringLiteral("The phone book could not be saved to \"%1\": %2.").arg(path, reasonOf(step, error, keeping));
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.error, message);
        QCOMPARE(book.BookChanged, !saved);
        // A save that is unconfirmed still has NewBook in place, so it is compared like Done.
        QCOMPARE(readBookFile(dir_.path()), saved ? NewBook : OldBook);
        // Once the book replaced has its second name, a failure of the new book's own rename
        // leaves it under both.
        const bool previousKept = saved || (step == SaveStep::Rename && spared > 0);
        QCOMPARE(readFileBytes(PreviousBookPath(dir_.path())), previousKept ? OldBook : OlderBook);
        // Whatever step failed, no temporary file or extra name may be left beside the two books.
        QCOMPARE(filesIn(dir_.path()), bookAndPrevious());
    }

    void aTemporaryFileThatCannotBeRemovedIsClearedByTheNextSave_data()
    {
        QTest::addColumn<bool>("unnamedFiles");
        QTest::newRow("unnamed temporary file") << true;
        QTest::newRow("named temporary file") << false;
    }
    void aTemporaryFileThatCannotBeRemovedIsClearedByTheNextSave()
    {
        QFETCH(bool, unnamedFiles);
        PhoneBookStore book = bookWithPhones(dir_.path(), "1");
        {
            FaultySystemCalls system;
            if (!unnamedFiles)
                system.withoutUnnamedFiles();
            // With both rename and remove failing, the save can clean up neither its new file nor
            // the second name it made.
            system.failures[SaveStep::Rename] = EIO;
            system.failures[SaveStep::Remove] = EIO;
            QCOMPARE(SaveBook(book, dir_.path()).outcome, BookFileOutcome::NotSaved);
        }
        QCOMPARE(readBookFile(dir_.path()), OldBook);
        // The new book's and the second name of the book it was to replace.
        QCOMPARE(filesIn(dir_.path()).filter(".tmp").size(), 2);
        // The next save succeeds and clears both leftovers, leaving only the book and its backup.
        QVERIFY(SaveBook(book, dir_.path()).ok());
        QCOMPARE(readBookFile(dir_.path()), NewBook);
        QCOMPARE(readFileBytes(PreviousBookPath(dir_.path())), OldBook);
        QCOMPARE(filesIn(dir_.path()), bookAndPrevious());
    }

    void aSaveThatIsInPlaceButUnconfirmedIsTheBookFromThenOn()
    {
        PhoneBookStore book = bookWithPhones(dir_.path(), "1");
        {
            FaultySystemCalls system;
            // Only the directory sync fails, so the new book is in place but unconfirmed.
            system.failures[SaveStep::SyncDirectory] = EIO;
            QCOMPARE(SaveBook(book, dir_.path()).outcome, BookFileOutcome::SavedUnconfirmed);
        }
        // The next save knows the file as its own and replaces it without asking.
        QVERIFY(book.AppendEntry({"Two", "", "", "2"}));
        // No ChangedOnDisk here, so the unconfirmed save already recorded the new file's identity
        // as the one this copy wrote.
        QVERIFY(SaveBook(book, dir_.path()).ok());
        QCOMPARE(readBookFile(dir_.path()), bookFileBytes({{"New", "", "", "1"}, {"Two", "", "", "2"}}));
    }

    void aFileSizeLimitFailsTheSaveWithTheSystemsReason()
    {
        // The kernel accepts part of the book and refuses the rest. The program ignores
        // SIGXFSZ (the start-up tests show it); the child process here does the same.
        const QString directory = dir_.path();
        // Runs in a child so that the file-size limit and the ignored signal do not reach the test
        // process.
        const int code = runInChild([directory] {
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft limit of 4096 bytes with an unlimited hard limit; the 20000-character phones
            // field makes the book larger, so writes stop partway.
            rlimit limited{4096, RLIM_INFINITY};
            PhoneBookStore book = bookWithPhones(directory, QString(20000, 'x'));
            // The limit is set only after the book has been read for changedBook, so that read is
            // not affected by it.
            if (setrlimit(RLIMIT_FSIZE, &limited) != 0)
                return 1;
            const BookFileResult result = SaveBook(book, directory);
            // Exit code 0 only if the save reported NotSaved with the EFBIG text and kept the
            // edits pending.
            return result.outcome == BookFileOutcome::NotSaved && result.error.contains(SystemErrorText(EFBIG))
                           && book.BookChanged
                       ? 0
                       : 2;
        });
        QCOMPARE(code, 0);
        QCOMPARE(readBookFile(dir_.path()), OldBook);
        QCOMPARE(filesIn(dir_.path()), bookAndPrevious());
    }

    void textTooLongForTheFileIsRefusedBeforeWriting()
    {
        const QString phones(MaxTextBytes, 'x');
        // The first entry's phones field is exactly at the limit and passes, while the second
        // entry's notes are one byte over; entries are counted from 1 in the message, so the
        // second is "Entry 2".
        PhoneBookStore book = changedBook(dir_.path(), {{"New", "", "", phones}, {"Zed", "", QString(MaxTextBytes + 1, 'y'), ""}});
        expectFailedSave(book, "Entry 2 (\"Zed\") has notes text that is too long");

        book = changedBook(dir_.path(), {{"New", "", "", phones}, {"Zed", "", QString(MaxTextBytes, 'y'), ""}}); // 65,534 bytes still fit
        QVERIFY(SaveBook(book, dir_.path()).ok());
    }

    void folderInTheFilesPlace()
    {
        PhoneBookStore book = bookWithPhones(dir_.path(), "1");
        QFile::remove(bookPath(dir_.path()));
        QDir(dir_.path()).mkdir(BookFileName);
        // The folder's own identity is passed as the change already agreed to, so the
        // changed-on-disk check does not stop the save and the regular-file check does.
        const BookFileResult saved = SaveBook(book, dir_.path(), FileIdentity::ofPath(bookPath(dir_.path())));
        QCOMPARE(saved.outcome, BookFileOutcome::NotSaved);
        QVERIFY(saved.error.contains("it is not a regular file"));
        QVERIFY(QFileInfo(bookPath(dir_.path())).isDir());
        // Loading refuses the folder too, with its own wording.
        const BookFileResult loaded = LoadBook(book, dir_.path());
        QVERIFY(!loaded.ok());
        QVERIFY(loaded.error.contains("it is a folder"));
        // Removes the folder, because init's file remove cannot delete it and would fail to write
        // the book.
        QDir(dir_.path()).rmdir(BookFileName);
    }

    void readOnlyDirectoryAndFile_data()
    {
        QTest::addColumn<bool>("lockDirectory");
        QTest::addColumn<bool>("lockFile");
        QTest::newRow("read-only directory") << true << false;
        QTest::newRow("read-only file") << false << true;
    }
    void readOnlyDirectoryAndFile()
    {
        QFETCH(bool, lockDirectory);
        QFETCH(bool, lockFile);
        // The file is made read-only only in the read-only-file row; in the other row it stays
        // writable, so the folder's mode is what stops the save.
        QFile::setPermissions(bookPath(dir_.path()), lockFile ? QFile::ReadOwner | QFile::ReadOther
                                                              : QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther
                                                                    | QFile::ReadOther);
        if (lockDirectory)
            QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        const QString directory = dir_.path();
        // Runs unprivileged, because permission bits do not stop a privileged process.
        const int code = runAsUnprivileged([directory] {
            PhoneBookStore book = bookWithPhones(directory, "1");
            const BookFileResult result = SaveBook(book, directory);
            if (result.ok())
                return 1;
            // Both rows must fail with the EACCES text and keep the edits pending.
            if (!result.error.contains(SystemErrorText(EACCES)) || !book.BookChanged)
                return 2;
            return 0;
        });
        QCOMPARE(code, 0);
        QCOMPARE(readBookFile(dir_.path()), OldBook);
        QCOMPARE(filesIn(dir_.path()), bookAndPrevious());
    }

    void unreadableFileIsReported()
    {
        // Write-only for the owner; the unprivileged load is then refused by the mode.
        QFile::setPermissions(bookPath(dir_.path()), QFile::WriteOwner);
        const QString directory = dir_.path();
        const int code = runAsUnprivileged([directory] {
            PhoneBookStore book;
            const BookFileResult result = LoadBook(book, directory);
            return !result.ok() && result.error.contains("cannot be read") ? 0 : 1;
        });
        QCOMPARE(code, 0);
        // Read permission is given back so that the check below can read the book.
        QFile::setPermissions(bookPath(dir_.path()), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(readBookFile(dir_.path()), OldBook);
    }

    void aMissingBookThatCannotBeMadeWholeStartsFreshAndIsRemoved_data()
    {
        QTest::addColumn<SaveStep>("failing");
        QTest::addColumn<QStringList>("left");
        // In the first row only removing the access list fails, so the fresh file is removed and
        // nothing is left; in the second its removal fails too, and the empty book stays.
        QTest::newRow("the folder's access list cannot be taken off it") << SaveStep::RemoveAttribute
                                                                          << QStringList{};
        QTest::newRow("nor can the file be removed again") << SaveStep::Remove << QStringList{BookFileName};
    }
    void aMissingBookThatCannotBeMadeWholeStartsFreshAndIsRemoved()
    {
        QFETCH(SaveStep, failing);
        QFETCH(QStringList, left);
        QFile::remove(bookPath(dir_.path()));
        // init always writes the backup, so it is expected in both rows when it is present.
        if (QFile::exists(dir_.filePath("PhoneBook.bak")))
            left.prepend(QStringLiteral("PhoneBook.bak")); // the book before, kept by a save
        PhoneBookStore book;
        BookFileResult result;
        {
            FaultySystemCalls system;
            // Taking the access list off always fails; failing adds either that same step again or
            // the removal that follows it.
            system.failures[SaveStep::RemoveAttribute] = EIO;
            system.failures[failing] = EIO;
            result = LoadBook(book, dir_.path());
        }
        // Loading still succeeds and starts a fresh book of one entry, even though no whole file
        // could be made.
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(book.EntryCount(), 1);
        QCOMPARE(filesIn(dir_.path()), left);
    }

    void missingFileInReadOnlyDirectoryStillStartsAFreshBook()
    {
        QFile::remove(bookPath(dir_.path()));
        // Read-only folder: no book can be created, neither at load nor at save.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        const QString directory = dir_.path();
        const int code = runAsUnprivileged([directory] {
            PhoneBookStore book;
            // A fresh book has one entry and its last index is 0.
            if (!LoadBook(book, directory).ok() || book.EntryCount() != 1 || book.LastIndex())
                return 1;
            const BookFileResult saved = SaveBook(book, directory);
            return !saved.ok() && saved.error.contains(SystemErrorText(EACCES)) ? 0 : 2;
        });
        QCOMPARE(code, 0);
        // Only the backup that init wrote is left, so neither the load nor the save left a file
        // behind.
        QCOMPARE(filesIn(dir_.path()), QStringList{QStringLiteral("PhoneBook.bak")});
    }

    void savedFileKeepsItsPermissions()
    {
        // Owner-only read and write, which the saved file must keep rather than take a default
        // mode.
        QFile::setPermissions(bookPath(dir_.path()), QFile::ReadOwner | QFile::WriteOwner);
        PhoneBookStore book = bookWithPhones(dir_.path(), "1");
        QVERIFY(SaveBook(book, dir_.path()).ok());
        // Qt also reports the User flags for a file owned by the current user, so they are
        // expected alongside the Owner ones.
        QCOMPARE(QFile::permissions(bookPath(dir_.path())),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestBookFileFailures)
#include "test_book_file_failures.moc"
