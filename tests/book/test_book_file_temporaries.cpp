// A save killed at any moment leaves the old book whole, and the files it leaves beside it,
// if any, are cleared by the next save; never a file the user made, nor the file another
// running writer is writing.

#include "BookFixture.h"
#include "ChildProcess.h"
#include "FaultySystemCalls.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

const QByteArray OldBook = bookFileBytes({{"Old", "address", "notes", "555"}});

// Every name in the directory, whatever it names, in code point order.
QStringList filesIn(const QString &directory)
{
    QStringList names = QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Saves a book with these phones in a child process, which calls stop at the given step,
// before the system call, or after it with afterTheCall.
int saveInChild(const QString &directory, bool unnamedFiles, const QString &phones, SaveStep step,
                const std::function<void()> &stop, bool afterTheCall = false)
{
    return runInChild([&] {
        PhoneBookStore book;
        if (!LoadBook(book, directory).ok())
            return 1;
        book.AppendEntry({"Old", "address", "notes", phones});
        book.RemoveEntryAt(0);
        FaultySystemCalls system;
        if (!unnamedFiles)
            system.withoutUnnamedFiles();
        system.shortWrites = 1; // so that a stop on writing finds half the book written
        (afterTheCall ? system.after : system.before) = [&](SaveStep now) {
            if (now == step)
                stop();
        };
        return SaveBook(book, directory).ok() ? 0 : 2;
    });
}

} // namespace

Q_DECLARE_METATYPE(SaveStep)

class TestBookFileTemporaries : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_; // a new one for each test

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        writeBookFile(dir_->path(), OldBook);
    }

    void aKilledSaveLeavesTheOldBookAndTheNextSaveClearsUp_data()
    {
        QTest::addColumn<bool>("unnamedFiles");
        QTest::addColumn<SaveStep>("step");
        QTest::addColumn<int>("leftovers");
        QTest::addColumn<bool>("afterTheCall");
        // Before the first rename the book replaced has its second name under a marked temporary one too.
        QTest::newRow("unnamed file, half written") << true << SaveStep::Write << 0 << false;
        QTest::newRow("unnamed file, named, not yet renamed") << true << SaveStep::Rename << 2 << false;
        QTest::newRow("named file, just made") << false << SaveStep::OpenNamed << 1 << true;
        QTest::newRow("named file, half written") << false << SaveStep::Write << 1 << false;
        QTest::newRow("named file, not yet renamed") << false << SaveStep::Rename << 2 << false;
    }
    void aKilledSaveLeavesTheOldBookAndTheNextSaveClearsUp()
    {
        QFETCH(bool, unnamedFiles);
        QFETCH(SaveStep, step);
        QFETCH(int, leftovers);
        QFETCH(bool, afterTheCall);
        const int code = saveInChild(dir_->path(), unnamedFiles, QString(5000, 'x'), step, [] { raise(SIGKILL); },
                                     afterTheCall);
        QCOMPARE(code, 99);
        QCOMPARE(readBookFile(dir_->path()), OldBook);
        QCOMPARE(filesIn(dir_->path()).size(), 1 + leftovers);

        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        book.AppendEntry({"Old", "address", "notes", "1"});
        book.RemoveEntryAt(0);
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QCOMPARE(filesIn(dir_->path()), bookAndPrevious());
        QCOMPARE(readBookFile(dir_->path()), bookFileBytes({{"Old", "address", "notes", "1"}}));
    }

    void onlyLeftoversProvablyOursAreCleared()
    {
        // A save killed before its renames leaves its temporary file, and the second name of
        // the book it was to replace.
        QCOMPARE(saveInChild(dir_->path(), false, "1", SaveStep::Rename, [] { raise(SIGKILL); }), 99);
        const QStringList leftovers = filesIn(dir_->path()).filter(".tmp");
        QCOMPARE(leftovers.size(), 2);
        const QString leftover = leftovers.first();

        QDir directory(dir_->path());
        const auto touch = [&directory](const QString &name) {
            QFile file(directory.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the user's");
        };
        // Files of the user's, some named like a temporary file, one a copy of the leftover
        // put in the place of another, and things that are no ordinary file.
        QString copiedLeftover = leftover;
        copiedLeftover[copiedLeftover.size() - 5] = copiedLeftover.endsWith("0.tmp") ? '1' : '0';
        QVERIFY(QFile::copy(directory.filePath(leftover), directory.filePath(copiedLeftover)));
        const QStringList kept{".PhoneBook.dat.backup.tmp",
                               ".PhoneBook.dat.k3x9a.tmp",
                               ".PhoneBook.dat.tavorine-0000abcd-0123456789abcdef.tmp",
                               ".PhoneBook.dat.tavorine-folder.tmp",
                               ".PhoneBook.dat.tavorine-link.tmp",
                               ".PhoneBook.dat.tavorine-pipe.tmp",
                               ".PhoneBook.dat.tavorine-socket.tmp",
                               copiedLeftover,
                               "linked"};
        for (const QString &name : kept.mid(0, 3))
            touch(name);
        touch("linked");
        QVERIFY(directory.mkdir(".PhoneBook.dat.tavorine-folder.tmp"));
        QVERIFY(QFile::link("linked", directory.filePath(".PhoneBook.dat.tavorine-link.tmp")));
        QCOMPARE(mkfifo(QFile::encodeName(directory.filePath(".PhoneBook.dat.tavorine-pipe.tmp")).constData(), 0600), 0);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(directory.filePath(".PhoneBook.dat.tavorine-socket.tmp"));
        QVERIFY(socketPath.size() < int(sizeof address.sun_path));
        qstrcpy(address.sun_path, socketPath.constData());
        QCOMPARE(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);

        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QVERIFY(SaveBook(book, dir_->path()).ok());
        ::close(socket);
        QStringList expected = kept + bookAndPrevious();
        expected.sort();
        QCOMPARE(filesIn(dir_->path()), expected);
        QCOMPARE(readBookFile(dir_->path()), OldBook);
    }

    void filesBesideALinksTargetAreTheUsers()
    {
        // The book is a link to a file of the user's; the user's drafts lie beside it.
        QDir directory(dir_->path());
        QVERIFY(directory.mkdir("notes"));
        QVERIFY(QFile::rename(bookPath(dir_->path()), directory.filePath("notes/notes.txt")));
        QVERIFY(QFile::link("notes/notes.txt", bookPath(dir_->path())));
        for (const char *name : {".notes.txt.draft1.tmp", ".notes.txt.tavorine-12345678-0123456789abcdef.tmp"}) {
            QFile draft(directory.filePath(QStringLiteral("notes/") + name));
            QVERIFY(draft.open(QIODevice::WriteOnly));
            draft.write("a draft");
        }
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QCOMPARE(filesIn(directory.filePath("notes")),
                 QStringList({".notes.txt.draft1.tmp", ".notes.txt.tavorine-12345678-0123456789abcdef.tmp",
                              "notes.bak", "notes.txt"}));
    }

    void aBookWithALongNameIsSaved_data()
    {
        QTest::addColumn<bool>("unnamedFiles");
        QTest::newRow("unnamed file") << true;
        QTest::newRow("named file") << false;
    }
    void aBookWithALongNameIsSaved()
    {
        // The book is a link to a file whose name is 234 bytes long, near the longest a name
        // may be; the temporary file's name is cut to fit, and a killed save's is still cleared.
        QFETCH(bool, unnamedFiles);
        const QString target = QString(234, 'n');
        QVERIFY(QFile::rename(bookPath(dir_->path()), QDir(dir_->path()).filePath(target)));
        QVERIFY(QFile::link(target, bookPath(dir_->path())));
        QCOMPARE(saveInChild(dir_->path(), unnamedFiles, "1", SaveStep::Rename, [] { raise(SIGKILL); }), 99);
        QCOMPARE(filesIn(dir_->path()).size(), 4); // with the temporary file and the book's second name
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        book.AppendEntry({"New", "", "", ""});
        FaultySystemCalls system;
        if (!unnamedFiles)
            system.withoutUnnamedFiles();
        const BookFileResult saved = SaveBook(book, dir_->path());
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(filesIn(dir_->path()), QStringList({BookFileName, target, target + ".bak"}));
        QVERIFY(QFileInfo(bookPath(dir_->path())).isSymLink());
        QCOMPARE(readBookFile(dir_->path()), bookFileBytes({{"Old", "address", "notes", "555"}, {"New", "", "", ""}}));
    }

    void theFileOfAWriterStillRunningIsKept_data()
    {
        QTest::addColumn<bool>("unnamedFiles");
        QTest::newRow("unnamed file") << true;
        QTest::newRow("named file") << false;
    }
    void theFileOfAWriterStillRunningIsKept()
    {
        // Another writer that does not take the folder's lock (one where the file system has
        // no locks for folders) stops just before its rename, its temporary file named and
        // complete; this copy saves meanwhile; then the other writer goes on.
        QFETCH(bool, unnamedFiles);
        int ready[2];
        int go[2];
        QCOMPARE(pipe(ready), 0);
        QCOMPARE(pipe(go), 0);
        const QString directory = dir_->path();
        const pid_t other = startChild([&] {
            ::close(ready[0]);
            ::close(go[1]);
            FaultySystemCalls system;
            if (!unnamedFiles)
                system.withoutUnnamedFiles();
            system.failures[SaveStep::LockDirectory] = ENOLCK;
            system.before = [&](SaveStep step) {
                char signal = 0;
                if (step == SaveStep::Rename && (::write(ready[1], "r", 1) != 1 || ::read(go[0], &signal, 1) != 1))
                    _exit(3);
            };
            const DurableFile::Result saved = DurableFile::replace(bookPath(directory), "the other writer's book");
            return saved.kind == DurableFile::Result::Replaced ? 0 : 2;
        });
        ::close(ready[1]);
        ::close(go[0]);
        char signal = 0;
        QCOMPARE(::read(ready[0], &signal, 1), 1);
        const QStringList othersFiles = filesIn(dir_->path());
        QCOMPARE(othersFiles.size(), 2);

        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QStringList withPrevious = othersFiles + QStringList{QStringLiteral("PhoneBook.bak")};
        withPrevious.sort();
        QCOMPARE(filesIn(dir_->path()), withPrevious);

        QCOMPARE(::write(go[1], "g", 1), 1);
        QCOMPARE(waitForChild(other), 0);
        ::close(ready[0]);
        ::close(go[1]);
        QCOMPARE(filesIn(dir_->path()), bookAndPrevious());
        QCOMPARE(readBookFile(dir_->path()), QByteArray("the other writer's book"));
    }
};

QTEST_GUILESS_MAIN(TestBookFileTemporaries)
#include "test_book_file_temporaries.moc"
