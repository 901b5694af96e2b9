// A book on a FAT file system, as on a USB stick or an SD card: the file system holds no
// modes, owners, access lists or extended attributes, and stamps files to two seconds. A save
// there succeeds, still asks before it replaces another program's book, takes turns with a
// second copy and clears a killed save's leftover. The file system is an image mounted through
// FUSE (fusefat); where FUSE is not to be had (no /dev/fuse, or a user who may not use it),
// each test is skipped and says why.

#include "BookFixture.h"
#include "ChildProcess.h"
#include "FaultySystemCalls.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray OldBook = bookFileBytes({{"Old", "", "", "555"}});

// A FAT image mounted in a temporary folder while it lives.
class FatMount
{
public:
    FatMount()
    {
        const QString makeFat = QStandardPaths::findExecutable("mkfs.fat", {"/usr/sbin", "/sbin"});
        const QString fuseFat = QStandardPaths::findExecutable("fusefat");
        if (makeFat.isEmpty() || fuseFat.isEmpty()) {
            whyNot_ = "mkfs.fat (dosfstools) or fusefat is not installed";
            return;
        }
        const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0) {
            whyNot_ = QStringLiteral("/dev/fuse cannot be opened by this user (%1)").arg(qt_error_string(errno));
            return;
        }
        ::close(fuse);
        const QString image = QDir(dir_.path()).filePath("fat.img");
        folder_ = QDir(dir_.path()).filePath("mounted");
        QDir().mkpath(folder_);
        if (QProcess::execute(makeFat, {"-C", image, "4096"}) != 0) {
            whyNot_ = "mkfs.fat could not make an image";
            return;
        }
        QProcess mount;
        mount.start(fuseFat, {"-o", "rw+", image, folder_});
        if (!mount.waitForFinished(10000) || mount.exitCode() != 0) {
            whyNot_ = "fusefat could not mount the image: " + QString::fromLocal8Bit(mount.readAllStandardError());
            return;
        }
        mounted_ = true;
    }
    ~FatMount()
    {
        if (mounted_)
            QProcess::execute("fusermount", {"-u", folder_});
    }
    FatMount(const FatMount &) = delete;
    FatMount &operator=(const FatMount &) = delete;

    bool mounted() const { return mounted_; }
    QString whyNot() const { return whyNot_; }
    QString folder() const { return folder_; }

private:
    QTemporaryDir dir_;
    QString folder_;
    QString whyNot_;
    bool mounted_ = false;
};

void changeInto(PhoneBookStore &book, const QByteArray &phones)
{
    book.AppendEntry({"Old", "", "", QString::fromLatin1(phones)});
    book.RemoveEntryAt(0);
    book.BookChanged = true;
}

} // namespace

class TestBookFileFat : public QObject
{
    Q_OBJECT

    std::unique_ptr<FatMount> fat_; // a new one for each test

    QString folder() const { return fat_->folder(); }

private slots:
    void init()
    {
        fat_ = std::make_unique<FatMount>();
        if (!fat_->mounted())
            QSKIP(qPrintable("no FAT file system to test on: " + fat_->whyNot()));
        writeBookFile(folder(), OldBook);
    }
    void cleanup() { fat_.reset(); }

    void aBookOnFatSaves()
    {
        PhoneBookStore book;
        QVERIFY(LoadBook(book, folder()).ok());
        changeInto(book, "556");
        const BookFileResult saved = SaveBook(book, folder());
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(readBookFile(folder()), bookFileBytes({{"Old", "", "", "556"}}));
        QCOMPARE(namesInFolder(folder()), bookAndPrevious());
        // And again: the book just written is the one the next save expects.
        changeInto(book, "557");
        QVERIFY(SaveBook(book, folder()).ok());
        QCOMPARE(readBookFile(folder()), bookFileBytes({{"Old", "", "", "557"}}));
    }

    void aNewBookAndItsFolderOnFatAreMadeAndSaved()
    {
        QVERIFY(QFile::remove(bookPath(folder())));
        const QString inner = folder() + "/Tavorine/data";
        PhoneBookStore book;
        QVERIFY(LoadBook(book, folder()).ok());
        QCOMPARE(readBookFile(folder()), QByteArray());
        book.AppendEntry({"New", "", "", "1"});
        const BookFileResult saved = SaveBookInto(book, {folder(), inner});
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(readBookFile(inner), bookFileBytes({{"", "", "", ""}, {"New", "", "", "1"}}));
    }

    void aSameSizeWriteInTheSameTickIsAskedAbout()
    {
        // FAT stamps to two seconds: another program's write of the same size right after the
        // load leaves size and time as they were (and FUSE may give the file its number again).
        PhoneBookStore book;
        QVERIFY(LoadBook(book, folder()).ok());
        changeInto(book, "556");
        const QByteArray theirs = bookFileBytes({{"Odd", "", "", "555"}});
        writeBookFile(folder(), theirs);
        const BookFileResult asked = SaveBook(book, folder());
        QCOMPARE(asked.outcome, BookFileOutcome::ChangedOnDisk);
        QCOMPARE(readBookFile(folder()), theirs);
        QVERIFY(SaveBook(book, folder(), asked.onDisk).ok());
        QCOMPARE(readBookFile(folder()), bookFileBytes({{"Old", "", "", "556"}}));
    }

    void aSecondCopyAsksInsteadOfOverwritingTheFirsts()
    {
        PhoneBookStore first;
        PhoneBookStore second;
        QVERIFY(LoadBook(first, folder()).ok());
        QVERIFY(LoadBook(second, folder()).ok());
        changeInto(first, "111");
        changeInto(second, "222");
        const int code = runInChild([&] { return SaveBook(first, folder()).ok() ? 0 : 1; });
        QCOMPARE(code, 0);
        const BookFileResult asked = SaveBook(second, folder());
        QCOMPARE(asked.outcome, BookFileOutcome::ChangedOnDisk);
        QCOMPARE(readBookFile(folder()), bookFileBytes({{"Old", "", "", "111"}}));
        QCOMPARE(namesInFolder(folder()), bookAndPrevious());
    }

    void aKilledSavesLeftoverIsClearedByTheNextSave()
    {
        // FAT has no unnamed files: the temporary file has its marked name from the start.
        const int code = runInChild([&] {
            PhoneBookStore book;
            if (!LoadBook(book, folder()).ok())
                return 1;
            changeInto(book, "556");
            FaultySystemCalls system;
            system.before = [](SaveStep step) {
                if (step == SaveStep::Rename)
                    raise(SIGKILL);
            };
            SaveBook(book, folder());
            return 2;
        });
        QCOMPARE(code, 99);
        // Killed at its first rename, the one that gives the copy of the book it replaces its name:
        // the book, that copy and the new book are there, the last two under marked names.
        QCOMPARE(namesInFolder(folder()).size(), 3);
        QCOMPARE(readBookFile(folder()), OldBook);

        PhoneBookStore book;
        QVERIFY(LoadBook(book, folder()).ok());
        changeInto(book, "557");
        QVERIFY(SaveBook(book, folder()).ok());
        QCOMPARE(namesInFolder(folder()), bookAndPrevious());
        QCOMPARE(readBookFile(folder()), bookFileBytes({{"Old", "", "", "557"}}));
    }
};

QTEST_GUILESS_MAIN(TestBookFileFat)
#include "test_book_file_fat.moc"
