// Opening the book: only an ordinary file is read, after following links, and never in a
// way that could block; a link to nothing is refused and nothing is created; a missing
// book is created without ever emptying one; only the bytes of the records are read, and
// a book too large for memory is reported.

#include "BookFixture.h"
#include "ChildProcess.h"
#include "FaultySystemCalls.h"

#include "platform/BookFileAccess.h"
#include "platform/SystemError.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

const QByteArray OneEntry = bookFileBytes({{"Ann", "address", "notes", "555"}});

// Kinds of things that can stand where the book should be.
enum class Thing { Fifo, Socket, Folder, DeviceByLink, FifoByChain };

// Turns a path into the local 8-bit bytes that the POSIX calls below (mkfifo, bind, readlink)
// take.
QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

// Puts an address-space limit this much above what the process holds now, so that
// whatever the code under test allocates beyond it fails.
bool limitMemoryToCurrentPlus(qint64 megabytes)
{
    // The address space the process holds now is read from its VmSize line; with no such file or
    // line the function returns false, and every caller's child then exits with 1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) {
            // Takes the first word after "VmSize:", the size in kilobytes; a line "VmSize:
            // 200000 kB" gives 200000.
            const qint64 kilobytes = line.mid(7).trimmed().split(' ').value(0).toLongLong();
            // Kilobytes plus the allowance in kilobytes, times 1024 for bytes: 200000 kB and 256
            // MB give (200000 + 262144) × 1024 = 473,235,456 bytes.
            const rlim_t limit = rlim_t(kilobytes + megabytes * 1024) * 1024;
            // Soft and hard limits are both set, so the process cannot raise them again; every
            // caller does this inside runInChild, so the test process keeps its memory.
            const rlimit limited{limit, limit};
            return setrlimit(RLIMIT_AS, &limited) == 0;
        }
    }
    return false;
}

// A book file that another program extends while it is read: its identity stays that of the
// short file opened, while its reads find records that span a gigabyte. Only the length
// fields are written into what is read; the texts' bytes are left as they are, so that a
// test of what is read costs no memory of its own.
class GrowingFile : public BookFileAccess::ReadableFile
{
public:
    // 16,384 records; the header written below holds Records - 1 as its last index, as does the
    // 16-byte file the test writes.
    static constexpr qint64 Records = 16384;
    // Per record: empty name and address (a 2-byte length each), notes of 2 + 65,535 bytes, empty
    // phones (2): 65,543 bytes.
    static constexpr qint64 RecordBytes = 2 + 2 + 2 + 65535 + 2; // the notes fill each record
    // 14-byte header plus records: 14 + 16,384 × 65,543 = 1,073,856,526 bytes, far past 512 MB.
    static constexpr qint64 Span = 14 + Records * RecordBytes;

    // bytesRead is a reference to the caller's counter, which must outlive this object; the test
    // keeps it in the child's lambda for the whole load.
    GrowingFile(std::unique_ptr<ReadableFile> file, qint64 &bytesRead) : file_(std::move(file)), bytesRead_(bytesRead) {}
    // Passed through from the wrapped file, so the identity is that of the short file that was
    // opened, however much the reads return.
    std::optional<FileIdentity> identity(int quietMilliseconds) override { return file_->identity(quietMilliseconds); }
    // Serves reads as if the file were Span bytes long: end is clamped to Span, and a read
    // starting at or past Span returns 0, the end of the file.
    qint64 readAt(qint64 offset, char *into, qint64 size, BookFileAccess::SystemError &) override
    {
        const qint64 end = std::min(offset + size, Span);
        if (offset >= end)
            return 0;
        // Copies only those bytes of a field that fall in the window [offset, end) asked for, each
        // at its place relative to offset.
        const auto put = [&](qint64 at, const QByteArray &bytes) {
            for (qint64 i = 0; i < bytes.size(); ++i)
                if (at + i >= offset && at + i < end)
                    into[at + i - offset] = bytes[i];
        };
        // The 12 opening bytes, then Records - 1 low byte first: 16,383 gives FF and then 3F.
        put(0, QByteArray("-09/22/00-\x02\x00", 12) + char((Records - 1) & 0xFF) + char((Records - 1) >> 8));
        // Starts one record before the one holding offset, clamped at 0 (offset 0 gives (0 − 14) /
        // 65,543 = 0, less 1, so 0), and stops at the first record starting at or past end.
        for (qint64 record = std::max<qint64>(0, (offset - 14) / RecordBytes - 1); 14 + record * RecordBytes < end;
             ++record) {
            const qint64 at = 14 + record * RecordBytes;
            // Name and address lengths 0, then a notes length of FF FF (65,535); the notes' own
            // bytes are left as the caller's buffer held them.
            put(at, fromHex("00 00 00 00 FF FF"));
            // Phones length 0, right after the 65,535 notes bytes.
            put(at + 6 + 65535, fromHex("00 00"));
        }
        // Counts every byte handed out, so the test can tell how far the load read before it
        // stopped.
        bytesRead_ += end - offset;
        return end - offset;
    }

private:
    std::unique_ptr<ReadableFile> file_;
    qint64 &bytesRead_;
};

} // namespace

// Lets addColumn and QFETCH carry a Thing.
Q_DECLARE_METATYPE(Thing)

class TestBookFileOpening : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_; // a new one for each test

    // Full path of a name in this test's folder; with no argument, the book's own file.
    QString path(const QString &name = BookFileName) const { return QDir(dir_->path()).filePath(name); }

private slots:
    // Each test gets a new empty folder; replacing the previous QTemporaryDir removes that one
    // with its contents.
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }

    void anythingButAnOrdinaryFileIsRefusedWithoutBlocking_data()
    {
        // Each row names what to put where the book belongs and the reason the error message must
        // give for it.
        QTest::addColumn<Thing>("thing");
        QTest::addColumn<QString>("reason");
        QTest::newRow("named pipe") << Thing::Fifo << "it is a named pipe (FIFO), not an ordinary file.";
        QTest::newRow("socket") << Thing::Socket << "it is a socket, not an ordinary file.";
        QTest::newRow("folder") << Thing::Folder << "it is a folder.";
        QTest::newRow("link to a device") << Thing::DeviceByLink << "it is a device, not an ordinary file.";
        QTest::newRow("chain of links to a named pipe") << Thing::FifoByChain
                                                        << "it is a named pipe (FIFO), not an ordinary file.";
    }
    void anythingButAnOrdinaryFileIsRefusedWithoutBlocking()
    {
        QFETCH(Thing, thing);
        QFETCH(QString, reason);
        // Stays -1 unless a socket is made, so it is closed only in that case.
        int socket = -1;
        switch (thing) {
        case Thing::Fifo:
            QCOMPARE(mkfifo(encoded(path()).constData(), 0600), 0);
            break;
        case Thing::Socket: {
            socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path has a fixed size and must end in a NUL, so the path must be shorter than it
            // for the bind to name this file.
            QVERIFY(encoded(path()).size() < int(sizeof address.sun_path));
            qstrcpy(address.sun_path, encoded(path()).constData());
            // Binding a Unix socket to the path leaves a socket file where the book belongs.
            QCOMPARE(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            break;
        }
        case Thing::Folder:
            QVERIFY(QDir(dir_->path()).mkdir(BookFileName));
            break;
        case Thing::DeviceByLink:
            // /dev/null is a character device, reached here through a link.
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path()));
            break;
        case Thing::FifoByChain:
            // book → link2 → pipe; the relative targets resolve within the same folder.
            QCOMPARE(mkfifo(encoded(path("pipe")).constData(), 0600), 0);
            QVERIFY(QFile::link(QStringLiteral("pipe"), path("link2")));
            QVERIFY(QFile::link(QStringLiteral("link2"), path()));
            break;
        }
        // Taken after the thing is made, so the comparison at the end shows the load created
        // nothing.
        const QStringList before = namesInFolder(dir_->path());

        // The book already holds "kept": a refused load must leave what it held untouched.
        PhoneBookStore book = bookOfNewEntries({{"kept", "", "", ""}});
        // When the alarm fires, its signal ends the process by default, so a load that waits on a
        // pipe or socket fails the run instead of hanging it.
        alarm(30); // a load that blocks ends the test here instead of hanging it
        const BookFileResult result = LoadBook(book, dir_->path());
        // Cancels the alarm once the load has returned.
        alarm(0);
        if (socket >= 0)
            ::close(socket);
        QCOMPARE(result.outcome, BookFileOutcome::Unreadable);
        QCOMPARE(result.error, QStringLiteral("The phone book \"%1\" cannot be read: %2").arg(path(), reason));
        QCOMPARE(book.NameAt(0), QStringLiteral("kept"));
        QCOMPARE(namesInFolder(dir_->path()), before);
    }

    void aChainOfLinksIsFollowedAndKept_data()
    {
        QTest::addColumn<QStringList>("links"); // name, target; name, target; ...; the last target gets the book
        QTest::newRow("one link") << QStringList{BookFileName, "real.dat"};
        QTest::newRow("two relative links") << QStringList{BookFileName, "link2", "link2", "real.dat"};
        QTest::newRow("links through another folder")
            << QStringList{BookFileName, "sub/link2", "sub/link2", "../real.dat"};
        // Both targets get <dir> replaced with the test folder, so they are absolute paths.
        QTest::newRow("absolute link") << QStringList{BookFileName, "<dir>/sub/link2", "sub/link2", "<dir>/real.dat"};
    }
    void aChainOfLinksIsFollowedAndKept()
    {
        QFETCH(QStringList, links);
        // "sub" is made for every row, so the rows through it can put link2 there.
        QVERIFY(QDir(dir_->path()).mkdir("sub"));
        QFile real(path("real.dat"));
        QVERIFY(real.open(QIODevice::WriteOnly));
        real.write(OneEntry);
        real.close();
        for (int i = 0; i < links.size(); i += 2)
            QVERIFY(QFile::link(QString(links[i + 1]).replace("<dir>", dir_->path()), path(links[i])));
        const QStringList before = namesInFolder(dir_->path());

        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QCOMPARE(book.NameAt(0), QStringLiteral("Ann"));
        book.AppendEntry({"Ann", "address", "notes", "777"});
        book.RemoveEntryAt(0);
        const BookFileResult saved = SaveBook(book, dir_->path());
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(readFileBytes(path("real.bak")), OneEntry); // beside the file the links lead to

        for (int i = 0; i < links.size(); i += 2) {
            // readlink returns the target's length and writes no terminating NUL, so the bytes are
            // taken with that size.
            char target[4096];
            const ssize_t size = readlink(encoded(path(links[i])).constData(), target, sizeof target);
            // Each link must still point at the target it was made with: the save went through the
            // links, not over them.
            QCOMPARE(QByteArray(target, int(size)), encoded(QString(links[i + 1]).replace("<dir>", dir_->path())));
        }
        QFile reread(path("real.dat"));
        QVERIFY(reread.open(QIODevice::ReadOnly));
        QCOMPARE(reread.readAll(), bookFileBytes({{"Ann", "address", "notes", "777"}}));
        // The backup is the only new name in the folder; the list is sorted before it is compared
        // with the listing.
        QStringList withPrevious = before + QStringList{QStringLiteral("real.bak")};
        withPrevious.sort();
        QCOMPARE(namesInFolder(dir_->path()), withPrevious);
        // "sub" holds link2 in the rows that use it and nothing else: no backup or leftover is
        // made there.
        QCOMPARE(QDir(path("sub")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                 links.contains("sub/link2") ? 1 : 0);
    }

    void aLinkToNothingIsRefusedAndNothingCreated_data()
    {
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("pointsTo");
        // pointsTo is the target that does not exist, relative to the test folder; the message
        // names it as a full path.
        QTest::newRow("one link") << QStringList{BookFileName, "gone.dat"} << "gone.dat";
        // For a chain the message names the last target, not the link in between.
        QTest::newRow("a chain") << QStringList{BookFileName, "link2", "link2", "gone.dat"} << "gone.dat";
        // The folder "nowhere" must not be created either.
        QTest::newRow("into a missing folder") << QStringList{BookFileName, "nowhere/gone.dat"} << "nowhere/gone.dat";
    }
    void aLinkToNothingIsRefusedAndNothingCreated()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, pointsTo);
        for (int i = 0; i < links.size(); i += 2)
            QVERIFY(QFile::link(links[i + 1], path(links[i])));
        const QStringList before = namesInFolder(dir_->path());

        PhoneBookStore book = bookOfNewEntries({{"kept", "", "", ""}});
        const BookFileResult result = LoadBook(book, dir_->path());
        QCOMPARE(result.outcome, BookFileOutcome::Unreadable);
        QCOMPARE(result.error, QStringLiteral("The phone book \"%1\" is a link to \"%2\", which does not exist. "
                                              "Nothing has been created; put the book back there, or remove the "
                                              "link to start a new book.")
                                   .arg(path(), path(pointsTo)));
        QCOMPARE(book.NameAt(0), QStringLiteral("kept"));
        // The same names as before the load: no book and no folder made at the link's target.
        QCOMPARE(namesInFolder(dir_->path()), before);
    }

    void aRelativeFolderIsNamedFromTheCurrentFolderWhichLoadAndSaveLeaveAlone()
    {
        // A book in rel/data under the test folder, named to LoadBook and SaveBook only by that
        // relative path.
        QVERIFY(QDir(dir_->path()).mkpath("rel/data"));
        writeBookFile(dir_->path() + "/rel/data", OneEntry);
        // From here on "rel/data" resolves from the test folder.
        QVERIFY(QDir::setCurrent(dir_->path()));
        PhoneBookStore book;
        const BookFileResult loaded = LoadBook(book, "rel/data");
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(book.NameAt(0), QStringLiteral("Ann"));
        // Compared with the canonical path, as the current folder comes back with any links in the
        // temporary path resolved; the load must not have changed it.
        QCOMPARE(QDir::currentPath(), QDir(dir_->path()).canonicalPath());

        book.AppendEntry({"Bob", "", "", ""});
        const BookFileResult saved = SaveBook(book, "rel/data");
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(readBookFile(dir_->path() + "/rel/data"), bookFileBytes({{"Ann", "address", "notes", "555"}, {"Bob", "", "", ""}}));
        // The relative save leaves the book and its previous copy in rel/data, and the current
        // folder as it was.
        QCOMPARE(namesInFolder(dir_->path() + "/rel/data"), bookAndPrevious());
        QCOMPARE(QDir::currentPath(), QDir(dir_->path()).canonicalPath());
    }

    void theLargestBookTheLimitAllowsIsSavedAndOpensAgain()
    {
        // In memory where the system offers a folder there: half a gigabyte synced to a busy
        // disk takes minutes, and says nothing more about the limit.
        auto inMemory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tavorine-test-XXXXXX"));
        // Where /dev/shm cannot be used, the folder made in init stays in use.
        if (inMemory->isValid())
            dir_ = std::move(inMemory);
        // Records of four full texts, the last one's name cut short so that the file, header
        // included, takes exactly the limit.
        const QString full(MaxTextBytes, QLatin1Char('x'));
        // A record of four texts at their longest: each a 2-byte length and MaxTextBytes bytes.
        constexpr qint64 Record = 4 * (2 + qint64(MaxTextBytes));
        constexpr qint64 Header = 14;
        // Rounds the record count up so the records reach at least the limit; with a 130-byte
        // limit and 40-byte records, (130 − 14 + 39) / 40 = 3 records, 134 bytes.
        const qint64 records = (LargestBookBytes - Header + Record - 1) / Record;
        // What that overshoots by: in the example 134 − 130 = 4, so the last name is 4 bytes
        // shorter and the file is exactly 130 bytes.
        const qint64 shortBy = Header + records * Record - LargestBookBytes;
        QVector<PhoneEntry> entries(int(records), PhoneEntry{full, full, full, full});
        entries.last().Name = QString(MaxTextBytes - int(shortBy), QLatin1Char('x'));
        PhoneBookStore book = bookOfNewEntries(entries);
        const BookFileResult saved = SaveBook(book, dir_->path());
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        // The saved file is exactly LargestBookBytes long.
        QCOMPARE(QFileInfo(path()).size(), LargestBookBytes);

        PhoneBookStore opened;
        const BookFileResult loaded = LoadBook(opened, dir_->path());
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(opened.EntryCount(), int(records));
        QCOMPARE(opened.EntryAt(int(records) - 1).Name.size(), MaxTextBytes - int(shortBy));

        // One character more would make a book the program could not open: nothing is written.
        QVERIFY(opened.AppendEntry({"x", "", "", ""}));
        // The book's identity before the refused save, to show afterwards that the file was
        // neither replaced nor changed.
        const FileIdentity before = FileIdentity::ofPath(path());
        const BookFileResult refused = SaveBook(opened, dir_->path());
        QCOMPARE(refused.outcome, BookFileOutcome::NotSaved);
        QCOMPARE(refused.error, QStringLiteral("The phone book was not saved: it would take 513 MB, and this program "
                                               "opens books of up to 512 MB. Nothing has been written; remove some "
                                               "entries or shorten their texts, and save again."));
        QCOMPARE(FileIdentity::ofPath(path()), before);
        // Only the book: the refusal leaves neither a previous copy nor a temporary file.
        QCOMPARE(namesInFolder(dir_->path()), QStringList{BookFileName});
    }

    void aLoopOfLinksIsRefused()
    {
        // book → other → book, a loop that following the links can never leave.
        QVERIFY(QFile::link("other", path()));
        QVERIFY(QFile::link(BookFileName, path("other")));
        PhoneBookStore book;
        const BookFileResult result = LoadBook(book, dir_->path());
        QCOMPARE(result.outcome, BookFileOutcome::Unreadable);
        // The system's text for ELOOP completes the message.
        QCOMPARE(result.error, QStringLiteral("The phone book \"%1\" cannot be read: %2.").arg(path(), SystemErrorText(ELOOP)));
    }

    void aBookThatAppearsWhileTheMissingOneIsCreatedIsReadNotEmptied()
    {
        // Another program puts the book in place between the look for it and its creation.
        FaultySystemCalls system;
        // Runs before the step that creates the missing book and writes a book there first, as
        // another program would.
        system.before = [this](SaveStep step) {
            if (step == SaveStep::CreateNew)
                writeBookFile(dir_->path(), OneEntry);
        };
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QCOMPARE(book.NameAt(0), QStringLiteral("Ann"));
        // The file still holds the other program's entry: creating the book did not empty it.
        QCOMPARE(readBookFile(dir_->path()), OneEntry);
    }

    void trailingBytesAreNeverRead()
    {
        // One entry followed by 2 GB of nothing, read under a memory limit far below that.
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(OneEntry);
            // Extends the file to 2 GiB without writing the bytes past the entry.
            QVERIFY(file.resize(qint64(2) << 30));
        }
        const QString directory = dir_->path();
        const int code = runInChild([directory] {
            // 256 MB above the present size is far below the 2 GiB file, so reading the trailing
            // bytes into memory would fail.
            if (!limitMemoryToCurrentPlus(256))
                return 1;
            PhoneBookStore book;
            const BookFileResult result = LoadBook(book, directory);
            // Exit code 0 only if the one entry came through whole; 2 for any other result, 1 if
            // no limit could be set.
            return result.ok() && book.EntryCount() == 1 && book.EntryAt(0).Phones == "555" ? 0 : 2;
        });
        QCOMPARE(code, 0);
    }

    void aBookTooLargeForMemoryIsReportedNotAborted()
    {
        // 6,000 entries whose names are 65,535 bytes long: 393 MB of records, most of them holes.
        constexpr int Entries = 6000;
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The 12 opening bytes, then the last index 5,999 low byte first.
            file.write(QByteArray("-09/22/00-\x02\x00", 12));
            file.write(QByteArray(1, char((Entries - 1) & 0xFF)) + char((Entries - 1) >> 8));
            // A name length of 65,535 at the start of every record.
            const QByteArray longName = fromHex("FF FF");
            const QByteArray emptyTexts(6, '\0');
            for (qint64 entry = 0; entry < Entries; ++entry) {
                // Each record is 65,543 bytes: the name length, 65,535 name bytes left as a hole
                // by the seek, and three empty lengths; 6,000 × 65,543 = 393,258,000 bytes.
                QVERIFY(file.seek(14 + entry * (2 + 65535 + 6)));
                file.write(longName);
                QVERIFY(file.seek(file.pos() + 65535));
                file.write(emptyTexts);
            }
        }
        const QString directory = dir_->path();
        const QString expected =
            QStringLiteral("The phone book \"%1\" cannot be read: there is not enough memory to hold it.").arg(path());
        const int code = runInChild([directory, expected] {
            // 256 MB is less than the 393 MB of names, so holding them must fail and be reported.
            if (!limitMemoryToCurrentPlus(256))
                return 1;
            PhoneBookStore book;
            const BookFileResult result = LoadBook(book, directory);
            // The book started empty and must still be so after the failure.
            return result.outcome == BookFileOutcome::Unreadable && result.error == expected && book.EntryCount() == 0
                       ? 0
                       : 2;
        });
        QCOMPARE(code, 0);
    }

    void aLargeBookCutShortIsHeldOnce()
    {
        // 4,600 entries whose notes are 65,535 bytes long, most of them holes: 301 MB of
        // records, the file cut inside the last entry's notes. Read under an address-space
        // limit that holds the records once, not twice.
        constexpr int Entries = 4600;
        // Name "N" (2 + 1), empty address (2), notes length and 65,535 bytes, empty phones (2):
        // 65,544 bytes a record, 301,502,400 bytes for 4,600.
        constexpr qint64 RecordBytes = 2 + 1 + 2 + 0 + 2 + 65535 + 2 + 0;
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("-09/22/00-\x02\x00", 12));
            file.write(QByteArray(1, char((Entries - 1) & 0xFF)) + char((Entries - 1) >> 8));
            for (qint64 entry = 0; entry < Entries; ++entry) {
                QVERIFY(file.seek(14 + entry * RecordBytes));
                // Every record gets its name, its empty address and a notes length of 65,535; the
                // notes' bytes are skipped as a hole.
                file.write(storedText("N") + storedText("") + fromHex("FF FF"));
                // All but the last record also get an empty phones length after their notes; the
                // last one's notes are cut short below.
                if (entry + 1 < Entries) {
                    QVERIFY(file.seek(file.pos() + 65535));
                    file.write(storedText(""));
                }
            }
            file.write(QByteArray(100, 'n')); // the last notes, cut short
        }
        backDateBookFile(dir_->path());
        const QString directory = dir_->path();
        const int code = runInChild([directory] {
            if (!limitMemoryToCurrentPlus(700))
                return 1;
            PhoneBookStore book;
            const BookFileResult result = LoadBook(book, directory);
            if (!result.ok())
                return 2;
            const PhoneEntry last = book.EntryAt(Entries - 1);
            // The last notes are filled out to their declared length, 100 'n' then 65,435 NUL
            // characters, and the phones that never came are empty.
            return book.EntryCount() == Entries && last.Notes == QString(100, 'n') + QString(65535 - 100, QChar(0))
                           && last.Phones.isEmpty()
                       ? 0
                       : 3;
        });
        QCOMPARE(code, 0);
    }

    void aFileWhoseRecordsSpanGigabytesIsRefusedAtOnce()
    {
        // 32,767 entries whose notes are 65,535 bytes long: 2 GB of records, most of them
        // holes. Refused from the length fields alone, without holding the records.
        constexpr qint64 RecordBytes = 2 + 4 + 2 + 2 + 65535 + 2;
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The 14-byte header claims last index MaxEntries - 1, the same header the
            // short-header test below loads as MaxEntries entries.
            file.write(QByteArray("-09/22/00-\x02\x00\xFE\x7F", 14));
            // Each record: name "Name" (2 + 4), empty address (2), notes length 65,535 with the
            // text left as a hole, empty phones (2): 65,547 bytes, and 32,767 of them take
            // 2,147,778,549 bytes.
            for (qint64 entry = 0; entry < MaxEntries; ++entry) {
                QVERIFY(file.seek(14 + entry * RecordBytes));
                file.write(storedText("Name") + storedText("") + fromHex("FF FF"));
                QVERIFY(file.seek(file.pos() + 65535));
                file.write(storedText(""));
            }
        }
        const QString directory = dir_->path();
        const QString expected = QStringLiteral("The phone book \"%1\" cannot be read: its records take 2048 MB, and "
                                                "this program holds books of up to 512 MB. The file has been left "
                                                "as it is.")
                                     .arg(path());
        const int code = runInChild([directory, expected] {
            // Only 64 MB above the present size: the refusal has to come before the records are
            // held.
            if (!limitMemoryToCurrentPlus(64))
                return 1;
            PhoneBookStore book = bookOfNewEntries({{"kept", "", "", ""}});
            const BookFileResult result = LoadBook(book, directory);
            // The book keeps "kept": a refused load changes nothing in memory.
            return result.outcome == BookFileOutcome::Unreadable && result.error == expected
                           && book.NameAt(0) == "kept"
                       ? 0
                       : 2;
        });
        QCOMPARE(code, 0);
    }

    void aFileThatGrowsWhileItIsReadStopsAtTheLimit()
    {
        // 16 bytes at the start, extended during the read to records that span a gigabyte.
        writeBookFile(dir_->path(), QByteArray("-09/22/00-\x02\x00\xFF\x3F\x00\x00", 16));
        const QString directory = dir_->path();
        const QString expected = QStringLiteral("The phone book \"%1\" cannot be read: its records take more than "
                                                "512 MB, and this program holds books of up to 512 MB. The file has "
                                                "been left as it is.")
                                     .arg(path());
        const int code = runInChild([directory, expected] {
            qint64 bytesRead = 0;
            // Every file the load opens in this child is handed to GrowingFile, counting into
            // bytesRead; set before the load and only in the child.
            BookFileAccess::wrapOpenedFilesForTesting([&bytesRead](std::unique_ptr<BookFileAccess::ReadableFile> file) {
                return std::make_unique<GrowingFile>(std::move(file), bytesRead);
            });
            if (!limitMemoryToCurrentPlus(700))
                return 1;
            PhoneBookStore book = bookOfNewEntries({{"kept", "", "", ""}});
            const BookFileResult result = LoadBook(book, directory);
            // Printed only to show what went wrong when the check below fails.
            if (result.error != expected)
                qWarning("%s", qPrintable(result.error));
            // Allows 512 MB plus 64 KB of reading: the load must stop near the limit rather than
            // read the whole gigabyte.
            if (bytesRead > (qint64(512) << 20) + 65536)
                qWarning("%lld bytes read", bytesRead);
            return result.outcome == BookFileOutcome::Unreadable && result.error == expected
                           && bytesRead <= (qint64(512) << 20) + 65536 && book.NameAt(0) == "kept"
                       ? 0
                       : 2;
        });
        QCOMPARE(code, 0);
    }

    void aShortHeaderClaimingAFullBookGivesBlankEntries()
    {
        // A 14-byte header only, claiming last index MaxEntries - 1, with no records at all.
        const QByteArray header("-09/22/00-\x02\x00\xFE\x7F", 14);
        writeBookFile(dir_->path(), header);
        backDateBookFile(dir_->path());
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        // The file ends where records should start, so every entry comes back blank; the file
        // itself is left as it is.
        QCOMPARE(book.LastIndexValue(), MaxEntries - 1);
        QCOMPARE(book.EntryCount(), MaxEntries);
        QCOMPARE(book.EntryAt(0), PhoneEntry());
        QCOMPARE(book.EntryAt(MaxEntries - 1), PhoneEntry());
        QCOMPARE(readBookFile(dir_->path()), header);
    }

    void theBookIsReadAsFarAsItsRecordsGo_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        // Two full records; the rows after it add bytes past the records that must not be read as
        // entries.
        const QByteArray two = bookFileBytes({{"Ann", "a", "n", "1"}, {"Bob", "b", "n", "2"}});
        QTest::newRow("exactly the records") << two << QStringList{"Ann", "Bob"};
        QTest::newRow("records and trailing bytes") << two + QByteArray(100000, 'z') << QStringList{"Ann", "Bob"};
        // A header for one entry whose record is "Zed" and three empty lengths (six zero bytes),
        // followed by stray bytes.
        QTest::newRow("tag 0 and trailing bytes")
            << QByteArray("-09/22/00-\x00\x00", 12) + storedText("Zed") + QByteArray(6, '\0') + "trailing"
            << QStringList{"Zed"};
        // A name at the longest length still ends the record where its length says, so "trailing"
        // is not taken as more entries.
        QTest::newRow("a long text and trailing bytes")
            << bookFileBytes({{QByteArray(MaxTextBytes, 'x'), "", "", ""}}) + "trailing"
            << QStringList{QString(MaxTextBytes, 'x')};
    }
    void theBookIsReadAsFarAsItsRecordsGo()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        writeBookFile(dir_->path(), bytes);
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QStringList loaded;
        // The names of all loaded entries in order, compared with the row's.
        for (int index = 0; index < book.EntryCount(); ++index)
            loaded.append(book.NameAt(index));
        QCOMPARE(loaded, names);
    }
};

// Builds main with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestBookFileOpening)
#include "test_book_file_opening.moc"
