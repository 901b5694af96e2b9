// A save never silently replaces a file that another program wrote since this copy read
// or wrote it: it writes nothing and says so, until the caller agrees to replace that file.

#include "BookFixture.h"
#include "ChildProcess.h"
#include "FaultySystemCalls.h"
#include "Unprivileged.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QByteArray OldBook = bookFileBytes({{"Old", "", "", "555"}});
const QByteArray OtherBook = bookFileBytes({{"Other", "", "", "999"}});
const QByteArray OurBook = bookFileBytes({{"Ours", "", "", "1"}});

// Changes a loaded book of one entry into OurBook, as the editor and Delete do.
void makeOurs(PhoneBookStore &book)
{
    book.AppendEntry({"Ours", "", "", "1"});
    book.RemoveEntryAt(0);
    book.BookChanged = true;
}

// Another program's ways of changing the file.
enum class Change {
    RewrittenInPlace, RewrittenInPlaceSameSize, RewrittenInPlaceSameTick, ReplacedByRename, Deleted, LinkRepointed
};

} // namespace

Q_DECLARE_METATYPE(Change)

class TestBookFileChangedOnDisk : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_; // a new one for each test

    QString path(const QString &name = BookFileName) const { return QDir(dir_->path()).filePath(name); }

    PhoneBookStore loaded()
    {
        PhoneBookStore book;
        if (!LoadBook(book, dir_->path()).ok())
            qFatal("cannot load the test book");
        return book;
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        writeBookFile(dir_->path(), OldBook);
    }

    void aFileChangedByAnotherProgramIsNotReplacedUnasked_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("rewritten in place") << Change::RewrittenInPlace;
        QTest::newRow("rewritten in place, same size, later") << Change::RewrittenInPlaceSameSize;
        QTest::newRow("rewritten in place, same size, same tick") << Change::RewrittenInPlaceSameTick;
        QTest::newRow("replaced by a rename") << Change::ReplacedByRename;
        QTest::newRow("deleted") << Change::Deleted;
        QTest::newRow("its link pointed elsewhere") << Change::LinkRepointed;
    }
    void aFileChangedByAnotherProgramIsNotReplacedUnasked()
    {
        QFETCH(Change, change);
        if (change == Change::LinkRepointed) {
            QVERIFY(QFile::rename(path(), path("first.dat")));
            QVERIFY(QFile::link("first.dat", path()));
        }
        PhoneBookStore book = loaded();
        makeOurs(book);

        QByteArray theirs = OtherBook;
        switch (change) {
        case Change::RewrittenInPlace:
            writeBookFile(dir_->path(), OtherBook);
            break;
        case Change::RewrittenInPlaceSameSize: {
            theirs = bookFileBytes({{"Odd", "", "", "555"}});
            QCOMPARE(theirs.size(), OldBook.size());
            const timespec later[2] = {{0, UTIME_OMIT}, {QDateTime::currentSecsSinceEpoch() + 5, 0}};
            writeBookFile(dir_->path(), theirs);
            QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path()).constData(), later, 0), 0);
            break;
        }
        case Change::RewrittenInPlaceSameTick: {
            // A clock as coarse as FAT's stamps this write as it stamped the one the book was
            // read from: size, time and file are all as they were; only the bytes differ.
            theirs = bookFileBytes({{"Odd", "", "", "555"}});
            const qint64 readAt = book.BookFileIdentity.modifiedNanoseconds;
            const timespec sameTick[2] = {{0, UTIME_OMIT}, {readAt / 1000000000, readAt % 1000000000}};
            writeBookFile(dir_->path(), theirs);
            QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path()).constData(), sameTick, 0), 0);
            QCOMPARE(FileIdentity::ofPath(path()), book.BookFileIdentity);
            break;
        }
        case Change::ReplacedByRename:
            writeBookFile(dir_->path(), OtherBook);
            QVERIFY(QFile::rename(path(), path("moved")));
            QVERIFY(QFile::rename(path("moved"), path()));
            break;
        case Change::Deleted:
            QVERIFY(QFile::remove(path()));
            theirs = "<missing>";
            break;
        case Change::LinkRepointed:
            QVERIFY(QFile::remove(path()));
            QVERIFY(QFile::copy(path("first.dat"), path("second.dat")));
            QVERIFY(QFile::link("second.dat", path()));
            theirs = OldBook;
            break;
        }
        const QStringList before = namesInFolder(dir_->path());

        const BookFileResult asked = SaveBook(book, dir_->path());
        QCOMPARE(asked.outcome, BookFileOutcome::ChangedOnDisk);
        QVERIFY(book.BookChanged);
        QCOMPARE(readBookFile(dir_->path()), theirs);
        QCOMPARE(namesInFolder(dir_->path()), before);

        const BookFileResult replaced = SaveBook(book, dir_->path(), asked.onDisk);
        QVERIFY2(replaced.ok(), qPrintable(replaced.error));
        QVERIFY(!book.BookChanged);
        QCOMPARE(readBookFile(dir_->path()), OurBook);
        if (change != Change::Deleted) {
            // The other program's book is the one kept.
            QCOMPARE(readFileBytes(PreviousBookPath(dir_->path())), theirs);
            QStringList withPrevious = before + QStringList{QFileInfo(PreviousBookPath(dir_->path())).fileName()};
            withPrevious.sort();
            QCOMPARE(namesInFolder(dir_->path()), withPrevious);
        }
    }

    void aCopySavingTwiceInARowIsNeverStopped()
    {
        PhoneBookStore book = loaded();
        makeOurs(book);
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QVERIFY(book.AppendEntry({"Two", "", "", "2"}));
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QCOMPARE(readBookFile(dir_->path()), bookFileBytes({{"Ours", "", "", "1"}, {"Two", "", "", "2"}}));
    }

    void twoCopiesOnOneBook()
    {
        // Both open the book; the second deletes an entry and saves; the first adds one.
        writeBookFile(dir_->path(), bookFileBytes({{"A", "", "", ""}, {"B", "", "", ""}}));
        PhoneBookStore first = loaded();
        PhoneBookStore second = loaded();
        second.RemoveEntryAt(1);
        QVERIFY(SaveBook(second, dir_->path()).ok());
        const QByteArray secondsBook = readBookFile(dir_->path());

        QVERIFY(first.AppendEntry({"C", "", "", ""}));
        QCOMPARE(SaveBook(first, dir_->path()).outcome, BookFileOutcome::ChangedOnDisk);
        QCOMPARE(readBookFile(dir_->path()), secondsBook);
    }

    void aBookMissingAtStartAndCreatedSinceCountsAsChanged_data()
    {
        QTest::addColumn<bool>("emptyFileLeftAtStart");
        QTest::newRow("the empty file left at start, replaced since") << true;
        QTest::newRow("no file could be left at start, one created since") << false;
    }
    void aBookMissingAtStartAndCreatedSinceCountsAsChanged()
    {
        QFETCH(bool, emptyFileLeftAtStart);
        QVERIFY(QFile::remove(path()));
        const QString directory = dir_->path();
        // The copy runs as an ordinary user who owns the folder; without a file left at
        // start, it runs where it may not create one at first.
        const passwd *nobody = getpwnam("nobody");
        QVERIFY(nobody);
        QCOMPARE(chown(QFile::encodeName(directory).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        QCOMPARE(chmod(QFile::encodeName(directory).constData(), emptyFileLeftAtStart ? 0755 : 0555), 0);
        const int code = runAsUnprivileged([directory, emptyFileLeftAtStart] {
            PhoneBookStore book;
            if (!LoadBook(book, directory).ok())
                return 1;
            if (QFileInfo::exists(bookPath(directory)) != emptyFileLeftAtStart)
                return 2;
            if (!emptyFileLeftAtStart && chmod(QFile::encodeName(directory).constData(), 0755) != 0)
                return 3;
            // Another program writes a book there.
            QFile::remove(bookPath(directory));
            writeBookFile(directory, OtherBook);
            makeOurs(book);
            const BookFileResult asked = SaveBook(book, directory);
            if (asked.outcome != BookFileOutcome::ChangedOnDisk || readBookFile(directory) != OtherBook)
                return 4;
            return SaveBook(book, directory, asked.onDisk).ok() && readBookFile(directory) == OurBook ? 0 : 5;
        });
        QCOMPARE(code, 0);
    }

    void aFileChangedJustBeforeTheRenameIsNotReplaced()
    {
        PhoneBookStore book = loaded();
        makeOurs(book);
        BookFileResult asked;
        {
            // Another program writes the book while this one syncs its new file.
            FaultySystemCalls system;
            system.before = [this](SaveStep step) {
                if (step == SaveStep::SyncData)
                    writeBookFile(dir_->path(), OtherBook);
            };
            asked = SaveBook(book, dir_->path());
        }
        QCOMPARE(asked.outcome, BookFileOutcome::ChangedOnDisk);
        QVERIFY(asked.error.isEmpty());
        QVERIFY(book.BookChanged);
        QCOMPARE(readBookFile(dir_->path()), OtherBook);
        QCOMPARE(namesInFolder(dir_->path()), QStringList{BookFileName});

        // Agreeing to replace one change does not agree to replace the next.
        writeBookFile(dir_->path(), OldBook + "more");
        QCOMPARE(SaveBook(book, dir_->path(), asked.onDisk).outcome, BookFileOutcome::ChangedOnDisk);
        QCOMPARE(readBookFile(dir_->path()), OldBook + "more");
    }
};

QTEST_GUILESS_MAIN(TestBookFileChangedOnDisk)
#include "test_book_file_changed_on_disk.moc"
