// What a refusal at start tells the user to do, by the cause of the refusal: a book that
// is only in use or locked away is good, and only a damaged or oversized one calls for a
// backup.

#include "MainWindowFixture.h"

#include "platform/BookFileAccess.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#endif

namespace {

enum class Fault { ReadFails, KeepsChanging, Folder, Damaged, TooLarge };

// The system's own numbers for a file that another program holds, one the user may not
// read, and a read that fails in the hardware.
#ifdef Q_OS_WIN
constexpr int InUseError = ERROR_LOCK_VIOLATION;
constexpr int AccessDeniedError = ERROR_ACCESS_DENIED;
constexpr int HardwareError = ERROR_CRC;
#else
constexpr int InUseError = EBUSY;
constexpr int AccessDeniedError = EACCES;
constexpr int HardwareError = EIO;
#endif

// Stands between the reader and the book: every read fails with the error number.
class FailingReads : public BookFileAccess::ReadableFile
{
public:
    FailingReads(std::unique_ptr<ReadableFile> file, int error) : file_(std::move(file)), error_(error) {}
    std::optional<FileIdentity> identity(int quietMilliseconds) override { return file_->identity(quietMilliseconds); }
    qint64 readAt(qint64, char *, qint64, BookFileAccess::SystemError &error) override
    {
        error = {error_, QStringLiteral("the system's reason")};
        return -1;
    }

private:
    std::unique_ptr<ReadableFile> file_;
    int error_;
};

// Stands between the reader and the book: the file seems written anew each time it is looked at.
class AlwaysChanging : public BookFileAccess::ReadableFile
{
public:
    explicit AlwaysChanging(std::unique_ptr<ReadableFile> file) : file_(std::move(file)) {}
    std::optional<FileIdentity> identity(int quietMilliseconds) override
    {
        std::optional<FileIdentity> identity = file_->identity(quietMilliseconds);
        if (identity)
            identity->modifiedNanoseconds += ++looks_;
        return identity;
    }
    qint64 readAt(qint64 offset, char *into, qint64 size, BookFileAccess::SystemError &error) override
    {
        return file_->readAt(offset, into, size, error);
    }

private:
    std::unique_ptr<ReadableFile> file_;
    inline static qint64 looks_ = 0;
};

// A sparse book whose records span a gigabyte: 4,096 entries of four 65,535-byte texts.
void writeOversizedBook(const QString &directory)
{
    QFile file(bookPath(directory));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const int lastIndex = 4095;
    QByteArray header("-09/22/00-\x02\x00", 12);
    header.append(char(lastIndex & 0xFF)).append(char(lastIndex >> 8));
    QCOMPARE(file.write(header), header.size());
    const QByteArray fullLength("\xFF\xFF", 2);
    for (int text = 0; text < 4 * (lastIndex + 1); ++text) {
        QVERIFY(file.seek(header.size() + qint64(text) * (2 + 0xFFFF)));
        QCOMPARE(file.write(fullLength), 2);
    }
    QVERIFY(file.resize(header.size() + qint64(4) * (lastIndex + 1) * (2 + 0xFFFF)));
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestStartupAdvice : public QObject
{
    Q_OBJECT

private slots:
    void theAdviceFitsTheCause_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("error"); // with ReadFails: the system's error number
        QTest::addColumn<QString>("advice"); // how the message ends; %1 is the book's folder
        const QString backup = "Put a good copy in its place from a backup, or move it out of \"%1\" to start a "
                               "new book there; then start Tavorine again.";
        QTest::newRow("in use by another program")
            << Fault::ReadFails << InUseError << "Close the program that has it open, then start Tavorine again.";
        QTest::newRow("access denied") << Fault::ReadFails << AccessDeniedError
                                       << "Give yourself permission to read it; then start Tavorine again.";
        QTest::newRow("a read that fails") << Fault::ReadFails << HardwareError
                                           << "Nothing has been changed; start Tavorine again once that is put right.";
        QTest::newRow("a folder") << Fault::Folder << 0
                                  << "Move it away, or put the phone book file in its place; then start Tavorine "
                                     "again.";
        QTest::newRow("keeps changing") << Fault::KeepsChanging << 0
                                        << "another program may be writing it. Nothing has been loaded. Close that "
                                           "program, or wait until it has finished, and start Tavorine again.";
        QTest::newRow("too large") << Fault::TooLarge << 0 << backup;
        QTest::newRow("damaged") << Fault::Damaged << 0 << backup;
    }
    void theAdviceFitsTheCause()
    {
        QFETCH(Fault, fault);
        QFETCH(int, error);
        QFETCH(QString, advice);
        FakePlatform platform;
        const QString directory = platform.directory.path();
        switch (fault) {
        case Fault::ReadFails:
            writeBookFile(directory, bookFileBytes({{"Ann", "", "", ""}}));
            BookFileAccess::wrapOpenedFilesForTesting([error](std::unique_ptr<BookFileAccess::ReadableFile> file) {
                return std::make_unique<FailingReads>(std::move(file), error);
            });
            break;
        case Fault::KeepsChanging:
            writeBookFile(directory, bookFileBytes({{"Ann", "", "", ""}}));
            BookFileAccess::wrapOpenedFilesForTesting([](std::unique_ptr<BookFileAccess::ReadableFile> file) {
                return std::make_unique<AlwaysChanging>(std::move(file));
            });
            break;
        case Fault::Folder:
            QVERIFY(QDir(directory).mkdir(BookFileName));
            break;
        case Fault::Damaged:
            writeBookFile(directory, QByteArray("-09/22/00-\x05\x00", 12));
            break;
        case Fault::TooLarge:
            writeOversizedBook(directory);
            break;
        }
        const QByteArray before = fault == Fault::Folder || fault == Fault::TooLarge ? QByteArray()
                                                                                      : readBookFile(directory);
        PhoneBookStore store;
        const frmPhone *window = OpenMainWindow(store, platform);
        BookFileAccess::wrapOpenedFilesForTesting({});
        QCOMPARE(window, nullptr);
        QCOMPARE(platform.shown.size(), 1);
        const QString text = platform.shown[0].text;
        const QString expected = QString(advice).replace("%1", QDir::toNativeSeparators(directory));
        if (!text.endsWith(expected))
            QFAIL(qPrintable("The message reads:\n" + text + "\nand should end:\n" + expected));
        // Only a damaged or oversized book is sent to its backup.
        QCOMPARE(text.contains("backup"), fault == Fault::Damaged || fault == Fault::TooLarge);
        if (!before.isEmpty())
            QCOMPARE(readBookFile(directory), before);
    }
};

QTEST_MAIN(TestStartupAdvice)
#include "test_startup_advice.moc"
