// Every way a save can fail leaves the old book byte for byte and nothing beside it.

#include "BookFixture.h"
#include "Unprivileged.h"

#include "platform/DurableFile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

const QByteArray OldBook = bookFileBytes({{"Old", "address", "notes", "555"}});

PhoneBookStore bookWithPhones(const QString &phones)
{
    PhoneBookStore book = bookOfNewEntries({{"New", "", "", phones}});
    book.BookChanged = true;
    return book;
}

QStringList filesIn(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

int failSync(int)
{
    errno = EIO;
    return -1;
}

} // namespace

class TestBookFileFailures : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    // Saves a book that would replace OldBook, expecting the save to fail for reason.
    void expectFailedSave(PhoneBookStore &book, const QString &reason)
    {
        const BookFileResult result = SaveBook(book, dir_.path());
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QVERIFY(book.BookChanged);
        QCOMPARE(readBookFile(dir_.path()), OldBook);
        QCOMPARE(filesIn(dir_.path()), QStringList{BookFileName});
    }

private slots:
    void init()
    {
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                               | QFile::ExeOther);
        writeBookFile(dir_.path(), OldBook);
    }

    void fullDiskPartWayThroughTheBook()
    {
        // A file-size limit makes the kernel accept part of the book and refuse the rest.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        PhoneBookStore book = bookWithPhones(QString(20000, 'x'));
        const BookFileResult result = SaveBook(book, dir_.path());
        setrlimit(RLIMIT_FSIZE, &previous);
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(strerror(EFBIG)), qPrintable(result.error));
        QVERIFY(book.BookChanged);
        QCOMPARE(readBookFile(dir_.path()), OldBook);
        QCOMPARE(filesIn(dir_.path()), QStringList{BookFileName});
    }

    void failedSyncToDisk()
    {
        DurableFile::setSyncFunctionForTesting(failSync);
        PhoneBookStore book = bookWithPhones("1");
        expectFailedSave(book, strerror(EIO));
        DurableFile::setSyncFunctionForTesting(nullptr);
    }

    void textTooLongForTheFileIsRefusedBeforeWriting()
    {
        const QString phones(MaxTextBytes, 'x');
        PhoneBookStore book = bookOfNewEntries({{"New", "", "", phones}, {"Zed", "", QString(MaxTextBytes + 1, 'y'), ""}});
        book.BookChanged = true;
        expectFailedSave(book, "Entry 2 (\"Zed\") has notes text that is too long");

        book = bookOfNewEntries({{"New", "", "", phones}, {"Zed", "", QString(MaxTextBytes, 'y'), ""}}); // 65,534 bytes still fit
        QVERIFY(SaveBook(book, dir_.path()).ok());
    }

    void folderInTheFilesPlace()
    {
        QFile::remove(bookPath(dir_.path()));
        QDir(dir_.path()).mkdir(BookFileName);
        PhoneBookStore book = bookWithPhones("1");
        QVERIFY(!SaveBook(book, dir_.path()).ok());
        QVERIFY(QFileInfo(bookPath(dir_.path())).isDir());
        const BookFileResult loaded = LoadBook(book, dir_.path());
        QVERIFY(!loaded.ok());
        QVERIFY(loaded.error.contains("it is a folder"));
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
        QFile::setPermissions(bookPath(dir_.path()), lockFile ? QFile::ReadOwner | QFile::ReadOther
                                                              : QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther
                                                                    | QFile::ReadOther);
        if (lockDirectory)
            QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        const QString directory = dir_.path();
        const int code = runAsUnprivileged([directory] {
            PhoneBookStore book = bookWithPhones("1");
            const BookFileResult result = SaveBook(book, directory);
            if (result.ok())
                return 1;
            if (!result.error.contains(strerror(EACCES)) || !book.BookChanged)
                return 2;
            return 0;
        });
        QCOMPARE(code, 0);
        QCOMPARE(readBookFile(dir_.path()), OldBook);
        QCOMPARE(filesIn(dir_.path()), QStringList{BookFileName});
    }

    void unreadableFileIsReported()
    {
        QFile::setPermissions(bookPath(dir_.path()), QFile::WriteOwner);
        const QString directory = dir_.path();
        const int code = runAsUnprivileged([directory] {
            PhoneBookStore book;
            const BookFileResult result = LoadBook(book, directory);
            return !result.ok() && result.error.contains("cannot be read") ? 0 : 1;
        });
        QCOMPARE(code, 0);
        QFile::setPermissions(bookPath(dir_.path()), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(readBookFile(dir_.path()), OldBook);
    }

    void missingFileInReadOnlyDirectoryStillStartsAFreshBook()
    {
        QFile::remove(bookPath(dir_.path()));
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        const QString directory = dir_.path();
        const int code = runAsUnprivileged([directory] {
            PhoneBookStore book;
            if (!LoadBook(book, directory).ok() || book.EntryCount() != 1 || book.LastIndex())
                return 1;
            const BookFileResult saved = SaveBook(book, directory);
            return !saved.ok() && saved.error.contains(strerror(EACCES)) ? 0 : 2;
        });
        QCOMPARE(code, 0);
        QVERIFY(filesIn(dir_.path()).isEmpty());
    }

    void savedFileKeepsItsPermissions()
    {
        QFile::setPermissions(bookPath(dir_.path()), QFile::ReadOwner | QFile::WriteOwner);
        PhoneBookStore book = bookWithPhones("1");
        QVERIFY(SaveBook(book, dir_.path()).ok());
        QCOMPARE(QFile::permissions(bookPath(dir_.path())),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
};

QTEST_GUILESS_MAIN(TestBookFileFailures)
#include "test_book_file_failures.moc"
