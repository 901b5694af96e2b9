// A book that another program writes while it is read is never taken for a book: the load
// reads again, and when the file keeps changing it refuses it and says so, leaving the
// store as it was. A file that really ends before its records still loads as the format says.

#include "BookFixture.h"
#include "ChildProcess.h"

#include "platform/BookFileAccess.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <new>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// Two books of different lengths and texts, so that any mix of them is neither.
const QByteArray BookA = bookFileBytes({{"Ann", "1 Elm Street", "", "555-0100"}, {"Bob", "", "notes", "555-0101"}});
const QByteArray BookB = bookFileBytes(
    {{"Zed", "", "", "9"}, {"Yve", QByteArray(3000, 'y'), "", ""}, {"Xan", "", QByteArray(5000, 'x'), "1"}});

QVector<PhoneEntry> entriesOfFile(const QByteArray &bytes)
{
    PhoneBookStore book;
    QString problem;
    if (!ParseBook(bytes, book, &problem))
        qFatal("a test book does not parse");
    return entriesOf(book);
}

// What a test runs at points of the reader's work on a file: its opening, each read, the
// start of each wait for the file to be left alone, and its closing. Any may be empty.
struct DuringReads
{
    std::function<void()> opened;
    std::function<void()> beforeRead;
    std::function<void()> beforeWait;
    std::function<void()> closing;
};

void run(const std::function<void()> &what)
{
    if (what)
        what();
}

// Stands between the reader and the file, and runs what during says.
class InterruptedFile : public BookFileAccess::ReadableFile
{
public:
    InterruptedFile(std::unique_ptr<ReadableFile> file, DuringReads during)
        : file_(std::move(file)), during_(std::move(during))
    {
    }
    ~InterruptedFile() override { run(during_.closing); }
    std::optional<FileIdentity> identity(int quietMilliseconds) override
    {
        if (quietMilliseconds > 0)
            run(during_.beforeWait);
        return file_->identity(quietMilliseconds);
    }
    qint64 readAt(qint64 offset, char *into, qint64 size, BookFileAccess::SystemError &error) override
    {
        run(during_.beforeRead);
        return file_->readAt(offset, into, size, error);
    }

private:
    std::unique_ptr<ReadableFile> file_;
    DuringReads during_;
};

// Runs what during says with every file the reader opens, while it exists.
struct InterruptedReads
{
    explicit InterruptedReads(DuringReads during)
    {
        BookFileAccess::wrapOpenedFilesForTesting([during](std::unique_ptr<BookFileAccess::ReadableFile> file) {
            run(during.opened);
            return std::make_unique<InterruptedFile>(std::move(file), during);
        });
    }
    ~InterruptedReads() { BookFileAccess::wrapOpenedFilesForTesting({}); }
    InterruptedReads(const InterruptedReads &) = delete;
    InterruptedReads &operator=(const InterruptedReads &) = delete;
};

// Runs writeNow just before each read of a file that the reader opens, while it exists.
struct WriterDuringReads : InterruptedReads
{
    explicit WriterDuringReads(std::function<void()> writeNow) : InterruptedReads({{}, std::move(writeNow), {}, {}}) {}
};

// Writes bytes over the start of the file, keeping what lies behind them.
void writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test book in place");
}

enum class Rewrite { TruncateAndWrite, InPlace };

// A count that a forked child moves on and its parent reads.
class SharedCount
{
public:
    SharedCount()
    {
        void *memory = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            qFatal("cannot share a count with a child process");
        count_ = new (memory) std::atomic<int>(0);
    }
    ~SharedCount() { munmap(count_, sizeof(std::atomic<int>)); }
    SharedCount(const SharedCount &) = delete;
    SharedCount &operator=(const SharedCount &) = delete;

    void add() { count_->fetch_add(1); }
    int value() const { return count_->load(); }

private:
    std::atomic<int> *count_;
};

// Counts the reader's reads of a file, from its opening to its closing, during which
// another program finished writing it: each is a chance to take a mix of two versions for a book.
class RacedReads
{
public:
    explicit RacedReads(const SharedCount &writes)
        : watching_({[this, &writes] { writesAtOpening_ = writes.value(); }, {}, {},
                     [this, &writes] { raced_ += writes.value() != writesAtOpening_; }})
    {
    }
    int count() const { return raced_; }

private:
    int writesAtOpening_ = 0;
    int raced_ = 0;
    InterruptedReads watching_; // last, so that it ends first
};

// Whether the child process has not ended yet; a child that has is left to be waited for.
bool stillRunning(pid_t child)
{
    siginfo_t ended{};
    return waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0;
}

// Ends a child process when it goes, however the test ends.
struct StoppedAtEnd
{
    pid_t child;
    ~StoppedAtEnd()
    {
        kill(child, SIGKILL);
        waitForChild(child);
    }
};

} // namespace

Q_DECLARE_METATYPE(Rewrite)

class TestBookFileTornReads : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_; // a new one for each test

    QString path() const { return bookPath(dir_->path()); }

    QString keptChanging() const
    {
        return QStringLiteral("The phone book \"%1\" cannot be read: it kept changing while it was read; another "
                              "program may be writing it. Nothing has been loaded. Close that program, or wait "
                              "until it has finished, and start Tavorine again.")
            .arg(path());
    }

private slots:
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }

    void aFileWrittenOnceDuringTheReadIsReadAgainWhole_data()
    {
        QTest::addColumn<Rewrite>("rewrite");
        QTest::newRow("truncated and written") << Rewrite::TruncateAndWrite;
        QTest::newRow("written in place, same size") << Rewrite::InPlace;
    }
    void aFileWrittenOnceDuringTheReadIsReadAgainWhole()
    {
        QFETCH(Rewrite, rewrite);
        // The same length, so that only the bytes and the time of the write tell the books apart.
        const QByteArray before = bookFileBytes({{"Ann", "", "", "555"}, {"Bob", "", "", "556"}});
        const QByteArray after = bookFileBytes({{"Cid", "", "", "777"}, {"Dee", "", "", "778"}});
        writeBookFile(dir_->path(), before);
        bool written = false;
        PhoneBookStore book;
        BookFileResult result;
        {
            // The other program's write lands between the first read and the next.
            int reads = 0;
            WriterDuringReads writer([&] {
                if (++reads == 2 && !written) {
                    written = true;
                    if (rewrite == Rewrite::TruncateAndWrite)
                        writeBookFile(dir_->path(), after);
                    else
                        writeInPlace(path(), after);
                }
            });
            result = LoadBook(book, dir_->path());
        }
        QVERIFY(written);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(entriesOf(book), entriesOfFile(after));
        QCOMPARE(book.BookFileIdentity, FileIdentity::ofPath(path()));
    }

    void aFileThatKeepsChangingIsRefusedAndNothingLoaded()
    {
        writeBookFile(dir_->path(), BookA);
        PhoneBookStore book = bookOfNewEntries({{"kept", "", "", ""}});
        BookFileResult result;
        {
            // Each write leaves the file with another length. A read cut short by one waits for
            // the file to be left alone unless it was written long ago, and that wait could only
            // show the same change again.
            bool toggle = false;
            WriterDuringReads writer([&] {
                toggle = !toggle;
                writeBookFile(dir_->path(), toggle ? BookB : BookA);
                backDateBookFile(dir_->path());
            });
            result = LoadBook(book, dir_->path());
        }
        QCOMPARE(result.outcome, BookFileOutcome::Unreadable);
        QCOMPARE(result.error, keptChanging());
        QCOMPARE(book.EntryCount(), 1);
        QCOMPARE(book.NameAt(0), QStringLiteral("kept"));
    }

    void aFileTruncatedWhileReadIsNeverABlankOrShortBook()
    {
        // The other program empties the file during the read and writes it again while the
        // reader waits to see whether the short file is left so.
        writeBookFile(dir_->path(), BookB);
        PhoneBookStore book;
        BookFileResult result;
        std::thread writing;
        {
            int reads = 0;
            DuringReads during;
            during.beforeRead = [&] {
                if (++reads == 2)
                    writeBookFile(dir_->path(), QByteArray());
            };
            during.beforeWait = [&] {
                if (!writing.joinable())
                    writing = std::thread([this] { writeBookFile(dir_->path(), BookA); });
            };
            const InterruptedReads writer(during);
            result = LoadBook(book, dir_->path());
        }
        QVERIFY(writing.joinable());
        writing.join();
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(entriesOf(book), entriesOfFile(BookA));
    }

    void loadsWhileAnotherProgramRewritesTheBookAreWholeOrRefused_data()
    {
        QTest::addColumn<Rewrite>("rewrite");
        QTest::newRow("truncates and writes, in a loop") << Rewrite::TruncateAndWrite;
        QTest::newRow("writes in place, in a loop") << Rewrite::InPlace;
    }
    void loadsWhileAnotherProgramRewritesTheBookAreWholeOrRefused()
    {
        QFETCH(Rewrite, rewrite);
        writeBookFile(dir_->path(), BookB);
        const QString bookFile = path();
        SharedCount writes;
        const pid_t writer = startChild([bookFile, rewrite, &writes] {
            const QByteArray name = QFile::encodeName(bookFile);
            for (bool a = true;; a = !a) {
                const QByteArray &bytes = a ? BookA : BookB;
                const int file = ::open(name.constData(), O_WRONLY | (rewrite == Rewrite::TruncateAndWrite ? O_TRUNC : 0));
                if (file < 0)
                    return 1;
                // Written in pieces, as a program writing field by field does.
                for (qsizetype at = 0; at < bytes.size(); at += 512)
                    if (::write(file, bytes.constData() + at, size_t(std::min<qsizetype>(512, bytes.size() - at))) < 0)
                        return 1;
                ::close(file);
                writes.add();
            }
        });
        const StoppedAtEnd stopped{writer};
        const QVector<PhoneEntry> a = entriesOfFile(BookA);
        const QVector<PhoneEntry> b = entriesOfFile(BookB);
        // Loads, counted whether they end whole, refused or torn, until enough reads have been
        // overlapped by a write. Most loads fall between writes and end whole at once, the
        // more so while the writer waits for a processor; the cap only ends a run whose
        // writer never comes to overlap a read.
        constexpr int EnoughRacedReads = 40;
        constexpr int MostLoads = 200000;
        int whole = 0;
        int refused = 0;
        int torn = 0;
        const RacedReads reads(writes);
        for (int loads = 0; reads.count() < EnoughRacedReads && loads < MostLoads && stillRunning(writer); ++loads) {
            PhoneBookStore book;
            const BookFileResult result = LoadBook(book, dir_->path());
            if (!result.ok()) {
                QCOMPARE(result.error, keptChanging());
                ++refused;
                continue;
            }
            const QVector<PhoneEntry> loaded = entriesOf(book);
            // A book written in place over a longer one keeps the longer one's tail after its
            // records, which is no part of it.
            if (loaded == a || loaded == b)
                ++whole;
            else
                ++torn;
        }
        qInfo("%d loads whole, %d refused, %d torn; %d reads overlapped by %d writes", whole, refused, torn,
              reads.count(), writes.value());
        QVERIFY2(reads.count() >= EnoughRacedReads, "the other program's writes overlapped too few reads");
        QCOMPARE(torn, 0);
    }

    void aFileThatEndsBeforeItsRecordsLoadsWithBlankEntries()
    {
        // Cut inside the second entry's address: its missing bytes and the third entry are blank.
        const QByteArray whole = bookFileBytes({{"Ann", "", "", "1"}, {"Bob", "12 Oak Lane", "", "2"}, {"Cid", "", "", "3"}});
        const QByteArray cut = whole.left(whole.indexOf("Oak"));
        writeBookFile(dir_->path(), cut);
        backDateBookFile(dir_->path());
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QCOMPARE(book.EntryCount(), 3);
        QCOMPARE(book.EntryAt(0), PhoneEntry({"Ann", "", "", "1"}));
        QCOMPARE(book.NameAt(1), QStringLiteral("Bob"));
        QCOMPARE(book.EntryAt(1).Address, QStringLiteral("12 ") + QString(8, QChar(0)));
        QCOMPARE(book.EntryAt(2), PhoneEntry());
        QCOMPARE(readBookFile(dir_->path()), cut);
    }
};

QTEST_GUILESS_MAIN(TestBookFileTornReads)
#include "test_book_file_torn_reads.moc"
