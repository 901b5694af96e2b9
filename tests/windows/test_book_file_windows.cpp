// The book file on Windows: every step of a save failing, a book that another program holds
// open, a read-only book, a killed save's leftover, another copy's turn (and a copy killed
// in its turn), what a book keeps through a save (attributes, access list), a book reached
// through a link or past 260 characters, the book each save keeps (PhoneBook.bak), and what
// is no book at start (a folder, a device). Whatever fails, the old book stays byte for byte
// and no temporary file stays beside it.

#include "BookFixture.h"
#include "FaultySystemCalls.h"

#include "platform/BookFileAccess.h"
#include "platform/DurableFile.h"
#include "platform/SystemError.h"
#include "platform/windows/NativePath_p.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <aclapi.h>
#include <sddl.h>

#include <thread>
#include <utility>

namespace {

const QByteArray OldBook = bookFileBytes({{"Old", "address", "notes", "555"}});

// The book as the program holds it after reading the book in directory and changing it.
PhoneBookStore changedBook(const QString &directory)
{
    PhoneBookStore book = bookOfNewEntries({{"New", "", "", "1"}});
    book.BookFileIdentity = FileIdentity::ofPath(bookPath(directory));
    book.BookFileBytes = readBookFile(directory); // as a load leaves them
    book.BookChanged = true;
    return book;
}

// Another program that holds the book open, letting others only read it, or, alone, letting
// no one else open it.
struct HeldOpen
{
    QProcess holder;
    explicit HeldOpen(const QStringList &arguments)
    {
        holder.start(QDir(QCoreApplication::applicationDirPath()).filePath("hold_file.exe"), arguments);
        holder.waitForReadyRead(30000);
    }
    // Holds the file, letting others read it, or alone, letting no one else open it.
    explicit HeldOpen(const QString &path, bool alone = false)
        : HeldOpen(alone ? QStringList{QDir::toNativeSeparators(path), QStringLiteral("alone")}
                         : QStringList{QDir::toNativeSeparators(path)})
    {
    }
    bool holds() { return holder.readAll().startsWith("held"); }
    ~HeldOpen()
    {
        holder.closeWriteChannel();
        holder.waitForFinished(30000);
    }
};

struct KilledSave
{
};

DWORD attributesOf(const QString &path)
{
    return GetFileAttributesW(NativePath(path).c_str());
}

// The access list of a file, in the system's text form, or an empty text.
QString accessListOf(const QString &path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(NativePath(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return {};
    wchar_t *text = nullptr;
    QString result;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        result = QString::fromWCharArray(text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return result;
}

bool setAccessList(const QString &path, const QString &sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.toStdWString().c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    const bool done = SetFileSecurityW(NativePath(path).c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    return done;
}

// A book file whose reads first do what another program does meanwhile.
class WrittenWhileRead : public BookFileAccess::ReadableFile
{
public:
    WrittenWhileRead(std::unique_ptr<ReadableFile> file, std::function<void()> meanwhile)
        : file_(std::move(file)), meanwhile_(std::move(meanwhile))
    {
    }
    std::optional<FileIdentity> identity(int quietMilliseconds) override { return file_->identity(quietMilliseconds); }
    qint64 readAt(qint64 offset, char *into, qint64 size, BookFileAccess::SystemError &error) override
    {
        meanwhile_();
        return file_->readAt(offset, into, size, error);
    }

private:
    std::unique_ptr<ReadableFile> file_;
    std::function<void()> meanwhile_;
};

} // namespace

Q_DECLARE_METATYPE(SaveStep)
Q_DECLARE_METATYPE(BookFileOutcome)

class TestBookFileWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    // Saves a book that would replace OldBook, expecting the save to fail for reason.
    void expectFailedSave(const QString &reason)
    {
        PhoneBookStore book = changedBook(dir_.path());
        const BookFileResult result = SaveBook(book, dir_.path());
        QCOMPARE(result.outcome, BookFileOutcome::NotSaved);
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QVERIFY(book.BookChanged);
        QCOMPARE(readBookFile(dir_.path()), OldBook);
        QCOMPARE(namesInFolder(dir_.path()), QStringList{BookFileName});
    }

private slots:
    void init()
    {
        SetFileAttributesW(NativePath(bookPath(dir_.path())).c_str(), FILE_ATTRIBUTE_NORMAL);
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        writeBookFile(dir_.path(), OldBook);
    }

    void eachStepFailing_data()
    {
        QTest::addColumn<SaveStep>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("shortWrites");
        QTest::addColumn<BookFileOutcome>("outcome");
        QTest::addColumn<int>("spared");    // the first calls of the step that succeed
        QTest::addColumn<bool>("keeping"); // the step failing keeps the book replaced
        using O = BookFileOutcome;
        QTest::newRow("a short write is continued") << SaveStep::Write << 0 << 1 << O::Done << 0 << false;
        QTest::newRow("a short write, then a full disk") << SaveStep::Write << int(ERROR_DISK_FULL) << 1 << O::NotSaved << 0 << false;
        QTest::newRow("full disk on writing") << SaveStep::Write << int(ERROR_DISK_FULL) << 0 << O::NotSaved << 0 << false;
        QTest::newRow("device error on writing") << SaveStep::Write << int(ERROR_IO_DEVICE) << 0 << O::NotSaved << 0 << false;
        QTest::newRow("full disk on creating the file") << SaveStep::CreateNew << int(ERROR_DISK_FULL) << 0 << O::NotSaved << 0 << false;
        QTest::newRow("no right to create the file") << SaveStep::CreateNew << int(ERROR_ACCESS_DENIED) << 0 << O::NotSaved << 0 << false;
        QTest::newRow("the new file cannot take its name") << SaveStep::Rename << int(ERROR_ACCESS_DENIED) << 0
                                                           << O::NotSaved << 0 << false;
        QTest::newRow("flush fails") << SaveStep::Flush << int(ERROR_IO_DEVICE) << 0 << O::NotSaved << 0 << false;
        QTest::newRow("close reports a lost write") << SaveStep::Close << int(ERROR_IO_DEVICE) << 0 << O::NotSaved << 0 << false;
        QTest::newRow("replacing fails") << SaveStep::Replace << int(ERROR_ACCESS_DENIED) << 0 << O::NotSaved << 1 << false;
        // The book replaced gets its second name before the new book takes its place.
        QTest::newRow("the book's second name cannot be made") << SaveStep::MakeLink << int(ERROR_ACCESS_DENIED) << 0
                                                               << O::NotSaved << 0 << true;
        QTest::newRow("no hard links: the book is copied") << SaveStep::MakeLink << int(ERROR_INVALID_FUNCTION) << 0
                                                           << O::Done << 0 << false;
        QTest::newRow("the book kept before cannot be replaced") << SaveStep::Replace << int(ERROR_ACCESS_DENIED) << 0
                                                                 << O::NotSaved << 0 << true;
        QTest::newRow("the book's attributes cannot be kept") << SaveStep::SetAttributes << int(ERROR_ACCESS_DENIED)
                                                              << 0 << O::NotSaved << 0 << false;
        QTest::newRow("the lock cannot be made") << SaveStep::OpenLock << int(ERROR_ACCESS_DENIED) << 0 << O::NotSaved << 0 << false;
        QTest::newRow("the lock cannot be waited for") << SaveStep::Lock << int(ERROR_INVALID_HANDLE) << 0
                                                       << O::NotSaved << 0 << false;
        // Before anything is written, the book is read again to see that it still holds what was loaded.
        QTest::newRow("the book cannot be opened again for the check") << SaveStep::OpenForReading
                                                                       << int(ERROR_ACCESS_DENIED) << 0 << O::NotSaved
                                                                       << 0 << false;
        QTest::newRow("the book cannot be read again for the check") << SaveStep::ReadAt << int(ERROR_IO_DEVICE) << 0
                                                                     << O::NotSaved << 0 << false;
        QTest::newRow("the way to the book cannot be followed") << SaveStep::OpenToFollow << int(ERROR_ACCESS_DENIED)
                                                                << 0 << O::NotSaved << 0 << false;
        QTest::newRow("the book's attributes cannot be read") << SaveStep::Attributes << int(ERROR_ACCESS_DENIED) << 0
                                                              << O::NotSaved << 0 << false;
        QTest::newRow("the book cannot be opened to be replaced") << SaveStep::OpenExisting << int(ERROR_ACCESS_DENIED)
                                                                  << 0 << O::NotSaved << 0 << false;
        QTest::newRow("the book's access list cannot be read") << SaveStep::ReadAccessList << int(ERROR_ACCESS_DENIED)
                                                               << 0 << O::NotSaved << 0 << false;
        QTest::newRow("the new file's access list cannot be read") << SaveStep::ReadAccessList
                                                                   << int(ERROR_ACCESS_DENIED) << 0 << O::NotSaved << 1
                                                                   << false;
        QTest::newRow("a file system without access lists") << SaveStep::ReadAccessList << int(ERROR_NOT_SUPPORTED) << 0
                                                            << O::Done << 0 << false;
        QTest::newRow("the folder cannot be searched for leftovers") << SaveStep::ListFolder << int(ERROR_ACCESS_DENIED)
                                                                     << 0 << O::Done << 0 << false;
        QTest::newRow("the book's type cannot be told for the check") << SaveStep::FileType << int(ERROR_IO_DEVICE)
                                                                      << 0 << O::NotSaved << 0 << false;
        QTest::newRow("the book's type cannot be told before it is replaced") << SaveStep::FileType
                                                                              << int(ERROR_IO_DEVICE) << 0
                                                                              << O::NotSaved << 1 << false;
        // The path as given reaches a book that is no link (through a link, see below).
        QTest::newRow("the book's final name cannot be had") << SaveStep::FinalName << int(ERROR_INVALID_FUNCTION)
                                                             << 0 << O::Done << 0 << false;
        // The book is in place by then; the lock goes with its handle.
        QTest::newRow("the lock cannot be given up") << SaveStep::Unlock << int(ERROR_NOT_OWNER) << 0 << O::Done << 0
                                                     << false;
    }
    void eachStepFailing()
    {
        QFETCH(SaveStep, step);
        QFETCH(int, error);
        QFETCH(int, shortWrites);
        QFETCH(BookFileOutcome, outcome);
        QFETCH(int, spared);
        QFETCH(bool, keeping);
        PhoneBookStore book = changedBook(dir_.path());
        BookFileResult result;
        {
            FaultySystemCalls system;
            if (error)
                system.failures[step] = DWORD(error);
            system.spared[step] = spared;
            system.shortWrites = shortWrites;
            result = SaveBook(book, dir_.path());
        }
        QCOMPARE(result.outcome, outcome);
        // Once the book replaced has its second name, a failure of the new book's own move
        // leaves it under both.
        const bool previousKept = outcome == BookFileOutcome::Done || (step == SaveStep::Replace && spared > 0);
        QCOMPARE(namesInFolder(dir_.path()), previousKept ? bookAndPrevious() : QStringList{BookFileName});
        if (previousKept)
            QCOMPARE(readFileBytes(PreviousBookPath(dir_.path())), OldBook);
        if (outcome == BookFileOutcome::Done) {
            QCOMPARE(readBookFile(dir_.path()), bookFileBytes({{"New", "", "", "1"}}));
            QVERIFY(!book.BookChanged);
            QCOMPARE(book.BookFileIdentity, FileIdentity::ofPath(bookPath(dir_.path())));
            return;
        }
        const QString path = QDir::toNativeSeparators(bookPath(dir_.path()));
        const QString reason = keeping ? QStringLiteral("the file it replaces could not be kept as \"PhoneBook.bak\" (%1)")
                                             .arg(SystemErrorText(error))
                                       : SystemErrorText(error);
        QCOMPARE(result.error, QStringLiteral("The phone book could not be saved to \"%1\": %2.").arg(path, reason));
        QVERIFY(result.error.contains(QStringLiteral("(error %1)").arg(error)));
        QVERIFY(book.BookChanged);
        QCOMPARE(readBookFile(dir_.path()), OldBook);
    }

    // Where the file system has no hard links, the book replaced is kept as a copy, which
    // needs the book read whole once more.
    void aBookThatCannotBeCopiedIsNotReplaced_data()
    {
        QTest::addColumn<SaveStep>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("spared");
        // The check before the save opens the book first.
        QTest::newRow("the book cannot be opened for its copy") << SaveStep::OpenForReading << int(ERROR_ACCESS_DENIED)
                                                                << 1;
        QTest::newRow("the book cannot be read for its copy") << SaveStep::Read << int(ERROR_IO_DEVICE) << 0;
    }
    void aBookThatCannotBeCopiedIsNotReplaced()
    {
        QFETCH(SaveStep, step);
        QFETCH(int, error);
        QFETCH(int, spared);
        PhoneBookStore book = changedBook(dir_.path());
        BookFileResult result;
        {
            FaultySystemCalls system;
            system.failures[SaveStep::MakeLink] = ERROR_INVALID_FUNCTION;
            system.failures[step] = DWORD(error);
            system.spared[step] = spared;
            result = SaveBook(book, dir_.path());
        }
        QCOMPARE(result.outcome, BookFileOutcome::NotSaved);
        QCOMPARE(result.error, QStringLiteral("The phone book could not be saved to \"%1\": the file it replaces could "
                                              "not be kept as \"PhoneBook.bak\" (%2).")
                                   .arg(QDir::toNativeSeparators(bookPath(dir_.path())), SystemErrorText(error)));
        QVERIFY(book.BookChanged);
        QCOMPARE(readBookFile(dir_.path()), OldBook);
        QCOMPARE(namesInFolder(dir_.path()), QStringList{BookFileName});
    }

    // What a save cannot remove after a failure stays out of sight until a later save clears it.
    void aTemporaryFileThatCannotBeRemovedIsClearedByTheNextSave()
    {
        PhoneBookStore book = changedBook(dir_.path());
        {
            FaultySystemCalls system;
            system.failures[SaveStep::Replace] = ERROR_ACCESS_DENIED;
            system.failures[SaveStep::Remove] = ERROR_ACCESS_DENIED;
            const BookFileResult result = SaveBook(book, dir_.path());
            QCOMPARE(result.outcome, BookFileOutcome::NotSaved);
            QVERIFY2(result.error.contains(SystemErrorText(ERROR_ACCESS_DENIED)), qPrintable(result.error));
        }
        QCOMPARE(readBookFile(dir_.path()), OldBook);
        // The new book's and the second name of the book it was to replace.
        QCOMPARE(namesInFolder(dir_.path()).filter(".tmp").size(), 2);
        QVERIFY(SaveBook(book, dir_.path()).ok());
        QCOMPARE(readFileBytes(PreviousBookPath(dir_.path())), OldBook);
        QCOMPARE(namesInFolder(dir_.path()), bookAndPrevious());
    }

    void theReaderPausesThroughTheSeamBeforeReadingAgain()
    {
        // Another program writes the book while the first read is under way; the second finds it still.
        const QString folder = dir_.path();
        bool written = false;
        BookFileAccess::wrapOpenedFilesForTesting([&](std::unique_ptr<BookFileAccess::ReadableFile> file) {
            return std::unique_ptr<BookFileAccess::ReadableFile>(new WrittenWhileRead(std::move(file), [&] {
                if (!std::exchange(written, true))
                    writeBookFile(folder, bookFileBytes({{"Other", "", "", "7"}}));
            }));
        });
        PhoneBookStore book;
        BookFileResult result;
        QList<int> pauses;
        {
            FaultySystemCalls system;
            result = LoadBook(book, dir_.path());
            pauses = system.pauses;
        }
        BookFileAccess::wrapOpenedFilesForTesting({});
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(book.NameAt(0), QStringLiteral("Other"));
        QCOMPARE(pauses, QList<int>{20});
    }

    void aBookAnotherProgramHoldsOpenIsLeftAndSaidSo()
    {
        {
            HeldOpen other(bookPath(dir_.path()));
            QVERIFY(other.holds());
            expectFailedSave(QStringLiteral("another program has the file open. Close it in that program, then save "
                                            "again. (%1)")
                                 .arg(SystemErrorText(ERROR_SHARING_VIOLATION)));
        }
        PhoneBookStore book = changedBook(dir_.path());
        QVERIFY(SaveBook(book, dir_.path()).ok()); // once it is closed there
    }

    // A book that another program holds for itself alone is in use, not damaged: the
    // refusal says so, and the book is left as it was.
    void aBookHeldByAnotherProgramAloneIsInUse()
    {
        {
            HeldOpen other(bookPath(dir_.path()), true);
            QVERIFY(other.holds());
            PhoneBookStore book;
            const BookFileResult result = LoadBook(book, dir_.path());
            QCOMPARE(result.outcome, BookFileOutcome::Unreadable);
            QCOMPARE(result.cause, UnreadableCause::InUse);
            QVERIFY2(result.error.contains(SystemErrorText(ERROR_SHARING_VIOLATION)), qPrintable(result.error));
        }
        QCOMPARE(readBookFile(dir_.path()), OldBook);
    }

    void aReadOnlyBookIsLeftAndSaidSo()
    {
        QVERIFY(SetFileAttributesW(NativePath(bookPath(dir_.path())).c_str(), FILE_ATTRIBUTE_READONLY));
        expectFailedSave(QStringLiteral("the file is read-only. Clear \"Read-only\" in the file's Properties, then "
                                        "save again."));
    }

    // Saves, killed just before the new book takes the old one's place.
    void killSave()
    {
        FaultySystemCalls system;
        int moves = 0;
        system.before = [&moves](SaveStep step) {
            // The first move keeps the book replaced; the second puts the new one in its place.
            if (step == SaveStep::Replace && ++moves == 2)
                throw KilledSave{};
        };
        PhoneBookStore book = changedBook(dir_.path());
        QVERIFY_THROWS_EXCEPTION(KilledSave, SaveBook(book, dir_.path()));
        QCOMPARE(system.createdAttributes, DWORD(FILE_ATTRIBUTE_HIDDEN));
    }

    void aKilledSavesLeftoverIsClearedByTheNextSave()
    {
        killSave();
        QCOMPARE(readBookFile(dir_.path()), OldBook);
        const QStringList leftover = namesInFolder(dir_.path()).filter(".tmp");
        QCOMPARE(leftover.size(), 1);
        // Out of sight in the folder until then.
        QVERIFY(attributesOf(QDir(dir_.path()).filePath(leftover[0])) & FILE_ATTRIBUTE_HIDDEN);
        // A file of the same form that the program did not make, and the leftover's bytes under
        // a mark that is not their own, are kept.
        const QString usersOwn = QStringLiteral(".PhoneBook.dat.tavorine-0123abcd-0123456789abcdef.tmp");
        QVERIFY(QFile(QDir(dir_.path()).filePath(usersOwn)).open(QIODevice::WriteOnly));
        const QString copy = leftover[0].left(leftover[0].size() - 20) + "fedcba9876543210.tmp";
        QVERIFY(QFile::copy(QDir(dir_.path()).filePath(leftover[0]), QDir(dir_.path()).filePath(copy)));

        PhoneBookStore book = changedBook(dir_.path());
        QVERIFY(SaveBook(book, dir_.path()).ok());
        QStringList kept = QStringList{copy, usersOwn} + bookAndPrevious();
        kept.sort();
        QStringList found = namesInFolder(dir_.path());
        found.sort();
        QCOMPARE(found, kept);
    }

    // A leftover is removed only once it proves itself one; one that cannot be looked at stays.
    void aLeftoverThatCannotBeLookedAtIsLeftToALaterSave_data()
    {
        QTest::addColumn<SaveStep>("step");
        QTest::addColumn<int>("spared"); // the first calls of the step that succeed
        QTest::newRow("it cannot be opened") << SaveStep::OpenLeftover << 0;
        // The check before the save and the book to be replaced are told apart from devices first.
        QTest::newRow("its type cannot be told") << SaveStep::FileType << 2;
    }
    void aLeftoverThatCannotBeLookedAtIsLeftToALaterSave()
    {
        QFETCH(SaveStep, step);
        QFETCH(int, spared);
        killSave();
        const QStringList leftover = namesInFolder(dir_.path()).filter(".tmp");
        QCOMPARE(leftover.size(), 1);
        PhoneBookStore book = changedBook(dir_.path());
        {
            FaultySystemCalls system;
            system.failures[step] = ERROR_ACCESS_DENIED;
            system.spared[step] = spared;
            const BookFileResult result = SaveBook(book, dir_.path());
            QVERIFY2(result.ok(), qPrintable(result.error));
        }
        QCOMPARE(namesInFolder(dir_.path()).filter(".tmp"), leftover);
        book.AppendEntry({"Two", "", "", ""});
        book.BookChanged = true;
        QVERIFY(SaveBook(book, dir_.path()).ok());
        QCOMPARE(namesInFolder(dir_.path()), bookAndPrevious());
    }

    // Copies save in turn: one that finds another copy saving waits for its turn, and tells
    // the user when the other one takes too long.
    void aSaveWaitsForAnotherCopysTurn()
    {
        std::wstring lockName;
        {
            FaultySystemCalls system; // to learn the lock's name
            PhoneBookStore first = changedBook(dir_.path());
            QVERIFY(SaveBook(first, dir_.path()).ok());
            lockName = system.lockName;
        }
        // Another copy holds the lock, on a thread of its own as a copy would, until told.
        HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread other([&] {
            const HANDLE lock = CreateMutexW(nullptr, FALSE, lockName.c_str());
            WaitForSingleObject(lock, INFINITE);
            SetEvent(holding);
            WaitForSingleObject(release, INFINITE);
            ReleaseMutex(lock);
            CloseHandle(lock);
        });
        WaitForSingleObject(holding, INFINITE);
        const QByteArray before = readBookFile(dir_.path());
        PhoneBookStore second = changedBook(dir_.path());
        const BookFileResult result = SaveBook(second, dir_.path());
        SetEvent(release);
        other.join();
        CloseHandle(holding);
        CloseHandle(release);
        QCOMPARE(result.outcome, BookFileOutcome::NotSaved);
        QVERIFY2(result.error.contains("another copy of Tavorine"), qPrintable(result.error));
        QCOMPARE(readBookFile(dir_.path()), before);
        QVERIFY(SaveBook(second, dir_.path()).ok());
        QCOMPARE(namesInFolder(dir_.path()), bookAndPrevious());
    }

    // A copy killed in the middle of its save gives up its turn: the next copy saves at once.
    void aCopyKilledInItsTurnLetsTheNextCopySave()
    {
        std::wstring lockName;
        {
            FaultySystemCalls system; // to learn the lock's name
            PhoneBookStore first = changedBook(dir_.path());
            QVERIFY(SaveBook(first, dir_.path()).ok());
            lockName = system.lockName;
        }
        {
            HeldOpen other(QStringList{"--mutex", QString::fromStdWString(lockName)});
            QVERIFY(other.holds());
            other.holder.kill();
            QVERIFY(other.holder.waitForFinished(30000));
        }
        DWORD waited = 0;
        {
            FaultySystemCalls system;
            system.before = [&](SaveStep step) {
                if (step == SaveStep::Lock)
                    waited = GetTickCount();
            };
            PhoneBookStore second = changedBook(dir_.path());
            QVERIFY(SaveBook(second, dir_.path()).ok());
            QVERIFY2(GetTickCount() - waited < DWORD(DurableFile::LockWaitSeconds) * 1000, "the turn was waited out");
        }
        QCOMPARE(readBookFile(dir_.path()), bookFileBytes({{"New", "", "", "1"}}));
        QCOMPARE(namesInFolder(dir_.path()), bookAndPrevious());
    }

    // The book keeps the attributes that the user gave it, and the new contents are marked
    // for the next backup; the temporary's hiding never stays on it.
    void aSavedBookKeepsItsAttributes_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        const int archive = FILE_ATTRIBUTE_ARCHIVE;
        const int hidden = FILE_ATTRIBUTE_HIDDEN;
        const int system = FILE_ATTRIBUTE_SYSTEM;
        QTest::newRow("a plain book does not end hidden") << int(FILE_ATTRIBUTE_NORMAL) << archive;
        QTest::newRow("archive") << archive << archive;
        QTest::newRow("hidden") << hidden << (hidden | archive);
        QTest::newRow("hidden and archive") << (hidden | archive) << (hidden | archive);
        QTest::newRow("hidden and system") << (hidden | system) << (hidden | system | archive);
    }
    void aSavedBookKeepsItsAttributes()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        const QString path = bookPath(dir_.path());
        QVERIFY(SetFileAttributesW(NativePath(path).c_str(), DWORD(before)));
        PhoneBookStore book = changedBook(dir_.path());
        QVERIFY(SaveBook(book, dir_.path()).ok());
        QCOMPARE(readBookFile(dir_.path()), bookFileBytes({{"New", "", "", "1"}}));
        const DWORD shown = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
        QCOMPARE(int(attributesOf(path) & shown), after);
    }

    // Who may read and write the book stays as the user set it, not as the folder would give.
    void aSavedBookKeepsItsAccessList()
    {
        const QString path = bookPath(dir_.path());
        // Protected from the folder's entries: everyone may do anything, and the users (again) read.
        QVERIFY(setAccessList(path, QStringLiteral("D:P(A;;FA;;;WD)(A;;FR;;;BU)")));
        const QString before = accessListOf(path);
        QVERIFY(!before.isEmpty());
        PhoneBookStore book = changedBook(dir_.path());
        {
            // Where it cannot be kept, the book is not replaced.
            FaultySystemCalls system;
            system.failures[SaveStep::SetAccessList] = ERROR_ACCESS_DENIED;
            const BookFileResult result = SaveBook(book, dir_.path());
            QCOMPARE(result.outcome, BookFileOutcome::NotSaved);
            QVERIFY2(result.error.contains(SystemErrorText(ERROR_ACCESS_DENIED)), qPrintable(result.error));
            QCOMPARE(readBookFile(dir_.path()), OldBook);
            QCOMPARE(namesInFolder(dir_.path()), QStringList{BookFileName});
        }
        const BookFileResult result = SaveBook(book, dir_.path());
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(readBookFile(dir_.path()), bookFileBytes({{"New", "", "", "1"}}));
        QCOMPARE(accessListOf(path), before);
    }

    // A save through a symbolic link writes the book at its end; the link stays. Where the
    // system cannot name that end, the save is refused rather than put in the link's place.
    void aSaveThroughALinkReachesTheLinkedBook_data()
    {
        QTest::addColumn<int>("nameError"); // how naming the link's end fails, or 0
        QTest::newRow("the link's end named") << 0;
        QTest::newRow("the link's end cannot be named") << int(ERROR_INVALID_FUNCTION);
    }
    void aSaveThroughALinkReachesTheLinkedBook()
    {
        QFETCH(int, nameError);
        const QString folder = QDir(dir_.path()).filePath("elsewhere");
        QVERIFY(QDir().mkpath(folder));
        writeBookFile(folder, OldBook);
        const QString link = bookPath(dir_.path());
        QVERIFY(QFile::remove(link));
        if (!CreateSymbolicLinkW(NativePath(link).c_str(), NativePath(bookPath(folder)).c_str(),
                                 SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
            || attributesOf(link) == INVALID_FILE_ATTRIBUTES || !(attributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT))
            QSKIP("This system makes no symbolic links for this user (Windows without Developer Mode and not run as "
                  "an administrator; Wine 8, whose CreateSymbolicLinkW makes nothing).");
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_.path()).ok());
        QCOMPARE(book.NameAt(0), QStringLiteral("Old"));
        book = changedBook(dir_.path());
        BookFileResult result;
        {
            FaultySystemCalls system;
            if (nameError)
                system.failures[SaveStep::FinalName] = DWORD(nameError);
            result = SaveBook(book, dir_.path());
        }
        QVERIFY(attributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT);
        if (nameError) {
            QCOMPARE(result.error, QStringLiteral("The phone book could not be saved to \"%1\": %2.")
                                       .arg(QDir::toNativeSeparators(link), SystemErrorText(nameError)));
            QCOMPARE(readBookFile(folder), OldBook);
            QCOMPARE(namesInFolder(folder), QStringList{BookFileName});
            return;
        }
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(readBookFile(folder), bookFileBytes({{"New", "", "", "1"}}));
        QCOMPARE(namesInFolder(folder), bookAndPrevious());
        QCOMPARE(PreviousBookPath(dir_.path()), QDir(folder).filePath("PhoneBook.bak"));
    }

    // Beyond MAX_PATH, where a program that is not long-path aware cannot reach.
    void aBookPast260CharactersLoadsAndSaves()
    {
        QString folder = dir_.path();
        while (folder.size() < 300)
            folder += QStringLiteral("/a folder with a long name, one of several");
        QVERIFY(QDir().mkpath(folder));
        writeBookFile(folder, OldBook);
        PhoneBookStore book;
        QVERIFY(LoadBook(book, folder).ok());
        QCOMPARE(book.NameAt(0), QStringLiteral("Old"));
        book = changedBook(folder);
        const BookFileResult result = SaveBook(book, folder);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(readBookFile(folder), bookFileBytes({{"New", "", "", "1"}}));
        QCOMPARE(namesInFolder(folder), bookAndPrevious());
        QCOMPARE(readFileBytes(PreviousBookPath(folder)), OldBook);
    }

    // A file whose name is long, as a link's target may be, gets a temporary that Windows
    // can name (255 characters at most), and the next save clears a killed save's leftover.
    void aFileWithALongNameIsReplaced()
    {
        const QString folder = QDir(dir_.path()).filePath("long");
        QVERIFY(QDir().mkpath(folder));
        const QString name = QString(240, QLatin1Char('a'));
        const QString path = QDir(folder).filePath(name);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(OldBook);
        }
        {
            FaultySystemCalls system;
            system.before = [](SaveStep step) {
                if (step == SaveStep::Replace)
                    throw KilledSave{};
            };
            QVERIFY_THROWS_EXCEPTION(KilledSave, DurableFile::replace(path, "first"));
        }
        const QStringList leftover = namesInFolder(folder).filter(".tmp");
        QCOMPARE(leftover.size(), 1);
        QVERIFY2(leftover[0].size() <= 255, qPrintable(leftover[0]));
        const DurableFile::Result result = DurableFile::replace(path, "second");
        QVERIFY2(result.kind == DurableFile::Result::Replaced, qPrintable(result.reason));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));
        QCOMPARE(namesInFolder(folder), QStringList{name});
    }

    // The book kept by a save is the one replaced, with its attributes and access list, by a
    // second name or, where the file system has no hard links, a copy; one generation deep.
    void theBookReplacedIsKeptWithWhatItHad_data()
    {
        QTest::addColumn<bool>("hardLinks");
        QTest::newRow("a second name") << true;
        QTest::newRow("a copy, without hard links") << false;
    }
    void theBookReplacedIsKeptWithWhatItHad()
    {
        QFETCH(bool, hardLinks);
        const QString path = bookPath(dir_.path());
        QVERIFY(SetFileAttributesW(NativePath(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
        QVERIFY(setAccessList(path, QStringLiteral("D:P(A;;FA;;;WD)(A;;FR;;;BU)")));
        const QString accessList = accessListOf(path);
        PhoneBookStore book = changedBook(dir_.path());
        {
            FaultySystemCalls system;
            if (!hardLinks)
                system.failures[SaveStep::MakeLink] = ERROR_INVALID_FUNCTION;
            const BookFileResult result = SaveBook(book, dir_.path());
            QVERIFY2(result.ok(), qPrintable(result.error));
        }
        const QString previous = PreviousBookPath(dir_.path());
        QCOMPARE(previous, QDir(dir_.path()).filePath("PhoneBook.bak"));
        QCOMPARE(readFileBytes(previous), OldBook);
        QVERIFY(attributesOf(previous) & FILE_ATTRIBUTE_HIDDEN);
        QCOMPARE(accessListOf(previous), accessList);
        QCOMPARE(namesInFolder(dir_.path()), bookAndPrevious());

        const QByteArray first = readBookFile(dir_.path());
        book.AppendEntry({"Two", "", "", ""});
        book.BookChanged = true;
        QVERIFY(SaveBook(book, dir_.path()).ok());
        QCOMPARE(readFileBytes(previous), first);
        PhoneBookStore kept;
        QVERIFY(LoadPreviousBook(kept, dir_.path()).ok());
        QCOMPARE(kept.NameAt(0), QStringLiteral("New"));
    }

    void aBookChangedByAnotherProgramIsNotOverwritten()
    {
        PhoneBookStore book = changedBook(dir_.path());
        QByteArray changed = OldBook;
        changed[changed.size() - 1] = '6'; // the same size, other bytes
        writeBookFile(dir_.path(), changed);
        const BookFileResult result = SaveBook(book, dir_.path());
        QCOMPARE(result.outcome, BookFileOutcome::ChangedOnDisk);
        QCOMPARE(readBookFile(dir_.path()), changed);
        QVERIFY(SaveBook(book, dir_.path(), result.onDisk).ok()); // with the user's word
    }

    void aFolderAsTheBookIsRefused()
    {
        QVERIFY(QFile::remove(bookPath(dir_.path())));
        QVERIFY(QDir(dir_.path()).mkdir(BookFileName));
        PhoneBookStore book;
        const BookFileResult result = LoadBook(book, dir_.path());
        QCOMPARE(result.outcome, BookFileOutcome::Unreadable);
        QVERIFY2(result.error.endsWith("it is a folder."), qPrintable(result.error));
        QVERIFY(QFileInfo(bookPath(dir_.path())).isDir());
    }

    // On a system whose ANSI code page takes two bytes for a character, a name has fewer
    // characters than bytes; the book still reads and saves as it was.
    void aDoubleByteBookKeepsItsNamesAndBytes()
    {
        if (GetACP() != 932)
            QSKIP("Needs a Japanese system, whose ANSI code page is 932: under Wine, run the test with "
                  "LANG=ja_JP.UTF-8 (a locale that localedef makes where it is missing).");
        const QByteArray bytes = bookFileBytes({{"\x93\xFA\x96\x7B", "\x82\xA0", "", ""}, {"AB", "", "", ""}});
        PhoneBookStore book;
        QString problem;
        QVERIFY(ParseBook(bytes, book, &problem));
        QCOMPARE(book.NameAt(0), QStringLiteral("日本"));
        QCOMPARE(book.NameAt(1), QStringLiteral("AB"));
        QCOMPARE(book.EntryAt(0).Address, QStringLiteral("あ"));
        QCOMPARE(SerialiseBook(book, &problem), std::optional<QByteArray>(bytes));
        book.AppendEntry({QStringLiteral("漢字"), {}, {}, {}});
        QVERIFY(EntriesWithUnstorableCharacters(book).isEmpty());
        const std::optional<QByteArray> saved = SerialiseBook(book, &problem);
        QVERIFY(saved);
        QVERIFY(saved->endsWith(storedText("\x8A\xBF\x8E\x9A") + QByteArray(6, '\0')));
    }

    void devicesAreNoBook_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("NUL") << "NUL";
        QTest::newRow("nul with an extension") << "nul.dat";
        QTest::newRow("CON") << "CON";
        QTest::newRow("COM1") << "COM1";
        QTest::newRow("LPT1 with an extension") << "LPT1.dat";
        QTest::newRow("the device namespace") << "\\\\.\\NUL";
    }
    void devicesAreNoBook()
    {
        QFETCH(QString, name);
        const QString path = name.startsWith("\\\\") ? name : QDir(dir_.path()).filePath(name);
        const BookFileAccess::Opening opening = BookFileAccess::openForReading(path);
        QCOMPARE(opening.outcome, BookFileAccess::Opening::NotAnOrdinaryFile);
        QCOMPARE(opening.kind, BookFileAccess::FileKind::Device);
    }

    void aPipeIsNoBook()
    {
        const QString pipe = QStringLiteral("\\\\.\\pipe\\tavorine-test-%1").arg(GetCurrentProcessId());
        const HANDLE server = CreateNamedPipeW(NativePath(pipe).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0,
                                               0, nullptr);
        QVERIFY(server != INVALID_HANDLE_VALUE);
        const BookFileAccess::Opening opening = BookFileAccess::openForReading(pipe);
        CloseHandle(server);
        QCOMPARE(opening.outcome, BookFileAccess::Opening::NotAnOrdinaryFile);
    }
};

QTEST_GUILESS_MAIN(TestBookFileWindows)
#include "test_book_file_windows.moc"
