// The program's start on a book file it must not read, and the real program's answer to
// the file-size limit signal.

#include "ChildProcess.h"
#include "MainWindowFixture.h"

#include "platform/BookFileAccess.h"

#include <csignal>
#include <sys/stat.h>

namespace {

enum class Thing { Fifo, LinkToNothing, LinkToDevice, KeepsChanging };

// Stands between the reader and the book, and has another program write the book before
// every read the reader makes.
class RewrittenWhileRead : public BookFileAccess::ReadableFile
{
public:
    RewrittenWhileRead(std::unique_ptr<ReadableFile> file, QString directory)
        : file_(std::move(file)), directory_(std::move(directory))
    {
    }
    std::optional<FileIdentity> identity(int quietMilliseconds) override { return file_->identity(quietMilliseconds); }
    qint64 readAt(qint64 offset, char *into, qint64 size, BookFileAccess::SystemError &error) override
    {
        ++writes_;
        writeBookFile(directory_, bookFileBytes({{"Entry " + QByteArray::number(writes_), "", "", ""}}));
        return file_->readAt(offset, into, size, error);
    }

private:
    std::unique_ptr<ReadableFile> file_;
    QString directory_;
    inline static int writes_ = 0;
};

// Whether the process ignores the signal, as its status in /proc says.
bool ignores(pid_t process, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Thing)

class TestStartupBookFaults : public QObject
{
    Q_OBJECT

private slots:
    void aBookThatIsNoOrdinaryFileIsRefusedAtStart_data()
    {
        QTest::addColumn<Thing>("thing");
        QTest::addColumn<QString>("message"); // %1 is the book's path, %2 its folder
        QTest::newRow("named pipe") << Thing::Fifo
                                    << "The phone book \"%1\" cannot be read: it is a named pipe (FIFO), not an "
                                       "ordinary file.";
        QTest::newRow("link to nothing") << Thing::LinkToNothing
                                         << "The phone book \"%1\" is a link to \"%2/gone.dat\", which does not "
                                            "exist. Nothing has been created; put the book back there, or remove "
                                            "the link to start a new book.";
        QTest::newRow("link to a device") << Thing::LinkToDevice
                                          << "The phone book \"%1\" cannot be read: it is a device, not an ordinary "
                                             "file.";
        QTest::newRow("written all the while it is read")
            << Thing::KeepsChanging
            << "The phone book \"%1\" cannot be read: it kept changing while it was read; another program may be "
               "writing it. Nothing has been loaded. Close that program, or wait until it has finished, and start "
               "Tavorine again.";
    }
    void aBookThatIsNoOrdinaryFileIsRefusedAtStart()
    {
        QFETCH(Thing, thing);
        QFETCH(QString, message);
        FakePlatform platform;
        const QString directory = platform.directory.path();
        const QByteArray book = QFile::encodeName(bookPath(directory));
        switch (thing) {
        case Thing::Fifo:
            QCOMPARE(mkfifo(book.constData(), 0600), 0);
            break;
        case Thing::LinkToNothing:
            QVERIFY(QFile::link("gone.dat", bookPath(directory)));
            break;
        case Thing::LinkToDevice:
            QVERIFY(QFile::link("/dev/zero", bookPath(directory)));
            break;
        case Thing::KeepsChanging:
            writeBookFile(directory, bookFileBytes({{"Entry 0", "", "", ""}}));
            BookFileAccess::wrapOpenedFilesForTesting([directory](std::unique_ptr<BookFileAccess::ReadableFile> file) {
                return std::make_unique<RewrittenWhileRead>(std::move(file), directory);
            });
            break;
        }
        PhoneBookStore store;
        alarm(30); // a start that blocks ends the test here instead of hanging it
        QCOMPARE(OpenMainWindow(store, platform), nullptr);
        alarm(0);
        BookFileAccess::wrapOpenedFilesForTesting({});
        QCOMPARE(platform.shown.size(), 1);
        QVERIFY(platform.shown[0].text.startsWith(message.replace("%1", bookPath(directory)).replace("%2", directory)));
        QCOMPARE(platform.shown[0].buttons, MessageButtons::Ok);
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY(!window->isVisible());
        QCOMPARE(QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{BookFileName});
    }

    void theProgramOutlivesTheFileSizeSignal()
    {
        // The real program, started with the signal's default action, which ends a process.
        // It runs from a folder of its own, where it leaves its empty book.
        QTemporaryDir folder;
        const QString program = folder.filePath("tavorine");
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/tavorine", program));
        const QByteArray programPath = QFile::encodeName(program);
        const QByteArray folderPath = QFile::encodeName(folder.path());
        const pid_t running = fork();
        if (running == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            // Should it take itself for an installed program, its book goes here too.
            setenv("HOME", folderPath.constData(), 1);
            setenv("XDG_DATA_HOME", folderPath.constData(), 1);
            execl(programPath.constData(), programPath.constData(), static_cast<char *>(nullptr));
            _exit(127);
        }
        QVERIFY(running > 0);
        // Whatever the test's outcome, the program does not outlive it.
        struct Reaper
        {
            pid_t process;
            ~Reaper()
            {
                if (process > 0 && kill(process, SIGKILL) == 0)
                    waitpid(process, nullptr, 0);
            }
        } reaper{running};
        QTRY_VERIFY_WITH_TIMEOUT(ignores(running, SIGXFSZ), 30000);
        // Its empty book shows that it has read its book and is opening its window.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(folder.path()).filePath(BookFileName)), 30000);

        // A signal with its default action would end the program at once, and its end
        // would then be the signal's; ignored, it changes nothing, and SIGKILL ends it.
        QCOMPARE(kill(running, SIGXFSZ), 0);
        QCOMPARE(kill(running, SIGKILL), 0);
        int status = 0;
        QCOMPARE(waitpid(running, &status, 0), running);
        reaper.process = 0;
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGKILL);
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({BookFileName, "tavorine"}));
    }
};

QTEST_MAIN(TestStartupBookFaults)
#include "test_startup_book_faults.moc"
