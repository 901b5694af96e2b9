// Each save keeps the book it replaces as PhoneBook.bak: one generation, with the book's mode,
// owner and attributes, by a second name or, on a file system without hard links, a copy;
// a save stopped at any step leaves a whole book and a whole earlier one; no link at the
// backup's name is written through; and the kept book reads back.

#include "BookFixture.h"
#include "ChildProcess.h"
#include "FaultySystemCalls.h"

#include "platform/SystemError.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

const QByteArray OlderBook = bookFileBytes({{"Older", "", "", "554"}});
const QByteArray OldBook = bookFileBytes({{"Old", "address", "notes", "555"}});
const QByteArray NewBook = bookFileBytes({{"New", "", "", "1"}});

// The book as the program holds it after reading the book in directory and changing it.
PhoneBookStore changedBook(const QString &directory)
{
    PhoneBookStore book = bookOfNewEntries({{"New", "", "", "1"}});
    book.BookFileIdentity = FileIdentity::ofPath(bookPath(directory));
    book.BookChanged = true;
    return book;
}

struct stat statusOf(const QString &path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// A save that makes no hard links, as on a file system without them.
void withoutHardLinks(FaultySystemCalls &system)
{
    system.failures[SaveStep::MakeLink] = EPERM;
}

} // namespace

Q_DECLARE_METATYPE(SaveStep)

class TestBookFileBackup : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_; // a new one for each test

    QString previous() const { return PreviousBookPath(dir_->path()); }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        writeBookFile(dir_->path(), OldBook);
        writeFileBytes(previous(), OlderBook);
    }

    void eachSaveKeepsTheBookItReplacesOneGenerationDeep()
    {
        QFile::remove(previous());
        QFile::remove(bookPath(dir_->path()));
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok()); // leaves an empty book, which the first save replaces
        QVERIFY(book.AppendEntry({"One", "", "", ""}));
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QCOMPARE(readFileBytes(previous()), QByteArray());
        const QByteArray first = readBookFile(dir_->path());
        QVERIFY(book.AppendEntry({"Two", "", "", ""}));
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QCOMPARE(readFileBytes(previous()), first);
        QCOMPARE(namesInFolder(dir_->path()), bookAndPrevious());
        QCOMPARE(previous(), QDir(dir_->path()).filePath("PhoneBook.bak"));
    }

    void theBookKeptHasTheBooksModeOwnerAndAttributes_data()
    {
        QTest::addColumn<bool>("hardLinks");
        QTest::newRow("a second name") << true;
        QTest::newRow("a copy, without hard links") << false;
    }
    void theBookKeptHasTheBooksModeOwnerAndAttributes()
    {
        QFETCH(bool, hardLinks);
        const QByteArray path = QFile::encodeName(bookPath(dir_->path()));
        QCOMPARE(::chmod(path.constData(), 0640), 0);
        const bool root = ::geteuid() == 0;
        if (root)
            QCOMPARE(::chown(path.constData(), 4242, 4343), 0);
        const bool attributes = ::setxattr(path.constData(), "user.origin", "here", 4, 0) == 0;
        PhoneBookStore book = changedBook(dir_->path());
        {
            FaultySystemCalls system;
            if (!hardLinks)
                withoutHardLinks(system);
            const BookFileResult result = SaveBook(book, dir_->path());
            QVERIFY2(result.ok(), qPrintable(result.error));
        }
        QCOMPARE(readFileBytes(previous()), OldBook);
        const struct stat kept = statusOf(previous());
        QCOMPARE(kept.st_mode & 07777, mode_t(0640));
        if (root)
            QCOMPARE(std::pair(kept.st_uid, kept.st_gid), std::pair(uid_t(4242), gid_t(4343)));
        if (attributes) {
            char value[16] = {};
            QCOMPARE(::getxattr(QFile::encodeName(previous()).constData(), "user.origin", value, sizeof value), ssize_t(4));
            QCOMPARE(QByteArray(value), QByteArray("here"));
        }
        QCOMPARE(kept.st_nlink, nlink_t(1));
        QCOMPARE(namesInFolder(dir_->path()), bookAndPrevious());
    }

    // Where the copy cannot be made, nothing is saved and both books stay as they were.
    void aCopyThatFailsSavesNothing_data()
    {
        QTest::addColumn<SaveStep>("step");
        QTest::addColumn<int>("error");
        QTest::newRow("the book cannot be opened") << SaveStep::OpenForReading << EACCES;
        QTest::newRow("the book cannot be read") << SaveStep::Read << EIO;
        QTest::newRow("full disk on writing the copy") << SaveStep::Write << ENOSPC;
        QTest::newRow("the copy's data sync fails") << SaveStep::SyncData << EIO;
    }
    void aCopyThatFailsSavesNothing()
    {
        QFETCH(SaveStep, step);
        QFETCH(int, error);
        PhoneBookStore book = changedBook(dir_->path());
        BookFileResult result;
        {
            FaultySystemCalls system;
            withoutHardLinks(system);
            system.failures[step] = error;
            // The new book is written first, with one write and one sync; the book is opened
            // once before, to check that it still holds what was read.
            system.spared[step] = step == SaveStep::Write || step == SaveStep::SyncData || step == SaveStep::OpenForReading ? 1 : 0;
            result = SaveBook(book, dir_->path());
        }
        QCOMPARE(result.outcome, BookFileOutcome::NotSaved);
        QVERIFY2(result.error.endsWith(QStringLiteral("the file it replaces could not be kept as \"PhoneBook.bak\" (%1).")
                                           .arg(SystemErrorText(error))),
                 qPrintable(result.error));
        QCOMPARE(readBookFile(dir_->path()), OldBook);
        QCOMPARE(readFileBytes(previous()), OlderBook);
        QCOMPARE(namesInFolder(dir_->path()), bookAndPrevious());
    }

    // A save stopped before any one of its system calls (a crash, a power cut, a kill) leaves
    // a whole book, the old or the new, and a whole earlier one, and the next save clears
    // what it left.
    void aSaveStoppedAtAnyStepLeavesWholeBooks_data()
    {
        QTest::addColumn<bool>("hardLinks");
        QTest::newRow("a second name") << true;
        QTest::newRow("a copy, without hard links") << false;
    }
    void aSaveStoppedAtAnyStepLeavesWholeBooks()
    {
        QFETCH(bool, hardLinks);
        constexpr int Stopped = 7;
        int stepsTaken = 0;
        for (int stopAt = 0;; ++stopAt) {
            init();
            const QString directory = dir_->path();
            const int code = runInChild([&] {
                FaultySystemCalls system;
                if (!hardLinks)
                    withoutHardLinks(system);
                int step = 0;
                system.before = [&](SaveStep) {
                    if (step++ == stopAt)
                        _exit(Stopped);
                };
                PhoneBookStore book = changedBook(directory);
                return SaveBook(book, directory).ok() ? 0 : 1;
            });
            QVERIFY(code == 0 || code == Stopped);
            const QByteArray book = readBookFile(directory);
            const QByteArray kept = readFileBytes(previous());
            QVERIFY2(book == OldBook || book == NewBook, qPrintable(QString::number(stopAt)));
            QVERIFY2(kept == OlderBook || kept == OldBook, qPrintable(QString::number(stopAt)));
            QVERIFY2(book == OldBook || kept == OldBook, "the book replaced is kept before the new one is in place");
            PhoneBookStore again = changedBook(directory);
            QVERIFY(SaveBook(again, directory).ok());
            QCOMPARE(namesInFolder(directory), bookAndPrevious());
            QCOMPARE(readFileBytes(previous()), book);
            if (code == 0) {
                stepsTaken = stopAt;
                break;
            }
        }
        QVERIFY2(stepsTaken > 10, "the save was stopped at each of its steps");
    }

    // The backup's name is replaced, never written through: a link there is not followed.
    void aLinkAtTheBackupsNameIsReplacedNotFollowed()
    {
        const QString elsewhere = QDir(dir_->path()).filePath("elsewhere");
        writeFileBytes(elsewhere, "someone else's file");
        QFile::remove(previous());
        QVERIFY(QFile::link(elsewhere, previous()));
        PhoneBookStore book = changedBook(dir_->path());
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QCOMPARE(readFileBytes(elsewhere), QByteArray("someone else's file"));
        QVERIFY(S_ISREG(statusOf(previous()).st_mode));
        QCOMPARE(readFileBytes(previous()), OldBook);
    }

    void aFolderAtTheBackupsNameStopsTheSaveAndSaysWhy()
    {
        QFile::remove(previous());
        QVERIFY(QDir().mkdir(previous()));
        PhoneBookStore book = changedBook(dir_->path());
        const BookFileResult result = SaveBook(book, dir_->path());
        QCOMPARE(result.outcome, BookFileOutcome::NotSaved);
        QVERIFY2(result.error.contains("could not be kept as \"PhoneBook.bak\""), qPrintable(result.error));
        QCOMPARE(readBookFile(dir_->path()), OldBook);
        QVERIFY(QFileInfo(previous()).isDir());
        QCOMPARE(namesInFolder(dir_->path()), bookAndPrevious());
    }

    // A book reached through a link keeps its backup beside the file at the link's end.
    void aLinkedBookKeepsItsBackupBesideTheFileItLinksTo()
    {
        const QString folder = QDir(dir_->path()).filePath("elsewhere");
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::rename(bookPath(dir_->path()), QDir(folder).filePath("phones.dat")));
        QVERIFY(QFile::link(QDir(folder).filePath("phones.dat"), bookPath(dir_->path())));
        PhoneBookStore book = changedBook(dir_->path());
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QCOMPARE(previous(), QDir(folder).filePath("phones.bak"));
        QCOMPARE(readFileBytes(previous()), OldBook);
        QVERIFY(QFileInfo(bookPath(dir_->path())).isSymLink());
    }

    // A save stopped between its two renames left the book under both names; the next one
    // keeps it once and leaves no second name behind.
    void aBookAlreadyKeptUnderTheBackupsNameIsKeptOnce()
    {
        QFile::remove(previous());
        QCOMPARE(::link(QFile::encodeName(bookPath(dir_->path())).constData(), QFile::encodeName(previous()).constData()), 0);
        PhoneBookStore book = changedBook(dir_->path());
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QCOMPARE(readFileBytes(previous()), OldBook);
        QCOMPARE(namesInFolder(dir_->path()), bookAndPrevious());
    }

    void theBookKeptLoads()
    {
        PhoneBookStore book;
        const BookFileResult loaded = LoadPreviousBook(book, dir_->path());
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(book.NameAt(0), QStringLiteral("Older"));
        QCOMPARE(book.BookFileIdentity, FileIdentity::ofPath(previous()));

        QVERIFY(QFile::remove(previous()));
        const BookFileResult missing = LoadPreviousBook(book, dir_->path());
        QCOMPARE(missing.outcome, BookFileOutcome::Unreadable);
        QVERIFY2(missing.error.endsWith("it does not exist."), qPrintable(missing.error));
        QVERIFY(!QFileInfo::exists(previous())); // nothing is made in its place
    }
};

QTEST_GUILESS_MAIN(TestBookFileBackup)
#include "test_book_file_backup.moc"
