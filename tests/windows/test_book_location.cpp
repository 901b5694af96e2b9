// What Windows lets the user do in the program's folder, where an installed copy lies (asked
// of the system itself: the rule that follows is test_book_location_rule's), and the book's
// folder made where it is missing, each of its steps failing.

#include "BookFixture.h"
#include "FaultySystemCalls.h"

#include "platform/BookLocation.h"
#include "platform/SystemError.h"
#include "ui/Platform.h"
#include "platform/windows/NativePath_p.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <system_error>

#include <windows.h>

// SaveStep is the type of a QTest data column, so it must be registered with Qt's meta-type
// system; without this, addColumn<SaveStep> and QFETCH of it do not compile.
Q_DECLARE_METATYPE(SaveStep)

class TestBookLocation : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Runs before every test function and before each data row. The book's attributes are set back
    // to normal first, so that a book left read-only by an earlier row is a plain file when the
    // folder is wiped. mkpath then makes the emptied folder again, so each test starts with the
    // folder present and empty.
    void init()
    {
        SetFileAttributesW(NativePath(bookPath(dir_.path())).c_str(), FILE_ATTRIBUTE_NORMAL);
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
    }

    // The folder is empty, so there is no book to write (bookWritable false), and a temporary
    // folder lies under neither install root (installed false). The last check shows that whatever
    // the probe writes to test the folder is removed again.
    void aPortableFolderIsWritableAndKeepsNothingOfTheProbe()
    {
        const ProgramFolderAccess access = ProbeProgramFolder(dir_.path());
        QVERIFY(access.folderWritable);
        QVERIFY(!access.bookWritable);
        QVERIFY(!access.installed);
        QVERIFY(namesInFolder(dir_.path()).isEmpty());
    }

    // The "held open" row expects true: a book that another process has open still counts as
    // writable. A folder with the book's name and a read-only file both count as not writable.
    void aBookBesideTheProgram_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<bool>("writable");
        QTest::newRow("writable") << "writable" << true;
        QTest::newRow("read-only") << "read-only" << false;
        QTest::newRow("held open by another program") << "held open" << true;
        QTest::newRow("a folder of that name") << "folder" << false;
    }
    void aBookBesideTheProgram()
    {
        QFETCH(QString, book);
        QFETCH(bool, writable);
        // In the "folder" row a directory takes the book's name and no book file is written. Every
        // other row writes a one-entry book.
        if (book == "folder")
            QVERIFY(QDir(dir_.path()).mkdir(BookFileName));
        else
            writeBookFile(dir_.path(), bookFileBytes({{"Kept", "", "", ""}}));
        // The read-only attribute is set after the book is written, because the write itself needs
        // the file to be writable.
        if (book == "read-only")
            QVERIFY(SetFileAttributesW(NativePath(bookPath(dir_.path())).c_str(), FILE_ATTRIBUTE_READONLY));
        QProcess holder;
        if (book == "held open") {
            // hold_file.exe gets the book's path with Windows separators. The test waits up to 30
            // seconds for the helper to print something before it probes.
            holder.start(QDir(QCoreApplication::applicationDirPath()).filePath("hold_file.exe"),
                         {QDir::toNativeSeparators(bookPath(dir_.path()))});
            QVERIFY(holder.waitForReadyRead(30000));
        }
        // The result is kept before the holder is let go, so the probe runs while the file is
        // still held. It is compared only after the holder has exited.
        const bool found = ProbeProgramFolder(dir_.path()).bookWritable;
        // The holder's standard input is closed and the test waits up to 30 seconds for it to
        // exit, before the comparison that may end the test.
        holder.closeWriteChannel();
        holder.waitForFinished(30000);
        QCOMPARE(found, writable);
    }

    // Each row names an environment variable and a subfolder below it: "Program Files" itself, and
    // "Programs" under the per-user local application data.
    void installFoldersAreTheSystems_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("below");
        QTest::newRow("Program Files") << "ProgramFiles" << "";
        QTest::newRow("the per-user programs folder") << "LOCALAPPDATA" << "Programs";
    }
    void installFoldersAreTheSystems()
    {
        QFETCH(QString, variable);
        QFETCH(QString, below);
        const QString root = qEnvironmentVariable(qPrintable(variable));
        QVERIFY(!root.isEmpty());
        // The folder name carries the process id, for example "Tavorine test 1234", so runs at the
        // same time do not meet. The mkpath check fails where the user has no right to write
        // there.
        const QString program = QDir(QDir(root).filePath(below))
                                    .filePath(QStringLiteral("Tavorine test %1").arg(GetCurrentProcessId()));
        QVERIFY(QDir().mkpath(program));
        const ProgramFolderAccess access = ProbeProgramFolder(program);
        // The folder is removed before the check, so a failing check does not leave it behind.
        QDir(program).removeRecursively();
        QVERIFY(access.installed);
    }

    void theUsersFolderIsInTheRoamingApplicationData()
    {
        const QString roaming = qEnvironmentVariable("APPDATA");
        QVERIFY(!roaming.isEmpty());
        // Both sides use backslashes and lower case, since Windows paths ignore case and the two
        // strings may differ in case or in their slashes.
        QCOMPARE(QDir::toNativeSeparators(UserBookDirectory()).toLower(),
                 QDir::toNativeSeparators(roaming + "/Tavorine").toLower());
    }

    void aMissingBookFolderIsMadeWithTheFoldersAboveIt()
    {
        // Neither AppData nor Roaming exists under the emptied folder, so the folders above the
        // book folder must be made too. An empty string means success.
        const QString folder = dir_.path() + "/AppData/Roaming/Tavorine";
        QCOMPARE(CreateBookDirectory(folder), QString());
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(CreateBookDirectory(folder), QString()); // already there
    }

    void aBookFolderThatCannotBeMadeGivesTheReason_data()
    {
        QTest::addColumn<SaveStep>("step");
        QTest::addColumn<int>("error"); // or 0 for a file where a folder should be
        QTest::newRow("a file where a folder should be") << SaveStep::MakeDirectory << 0;
        QTest::newRow("the way to it cannot be looked at") << SaveStep::Attributes << int(ERROR_ACCESS_DENIED);
        QTest::newRow("no right to make a folder") << SaveStep::MakeDirectory << int(ERROR_ACCESS_DENIED);
        QTest::newRow("a full disk") << SaveStep::MakeDirectory << int(ERROR_DISK_FULL);
    }
    void aBookFolderThatCannotBeMadeGivesTheReason()
    {
        QFETCH(SaveStep, step);
        QFETCH(int, error);
        // With no injected error, a file with the book's name is written. The path to be made then
        // runs through a file, and making "AppData" below it fails with not_a_directory.
        if (!error)
            writeBookFile(dir_.path(), "in the way");
        const QString above = error ? dir_.path() : bookPath(dir_.path());
        const QStringList before = namesInFolder(dir_.path());
        QString problem;
        {
            // The block limits the lifetime of the FaultySystemCalls object to this single call.
            // Rows with an error set that error code for the chosen step.
            FaultySystemCalls system;
            if (error)
                system.failures[step] = DWORD(error);
            problem = CreateBookDirectory(above + "/AppData/Tavorine");
        }
        // The expected text is the system's message for the injected code, or the C++ library's
        // not_a_directory message read as local 8-bit text.
        QCOMPARE(problem, error ? SystemErrorText(error)
                                : QString::fromLocal8Bit(std::make_error_code(std::errc::not_a_directory).message()));
        // The listing must match the one taken before, so a failure leaves no folders partly made.
        QCOMPARE(namesInFolder(dir_.path()), before);
    }

    void aBookFolderUnderALinkToNothingSaysSo()
    {
        const QString link = dir_.path() + "/data";
        // Makes a directory link named "data" that points at "gone", which does not exist. The
        // unprivileged flag lets Developer Mode make it without administrator rights.
        const bool made = CreateSymbolicLinkW(NativePath(link).c_str(), NativePath(dir_.path() + "/gone").c_str(),
                                              SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
        const DWORD attributes = GetFileAttributesW(NativePath(link).c_str());
        // The link counts as made only if the call succeeded and the path now reads as a reparse
        // point.
        if (!made || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            QSKIP("This system makes no symbolic links for this user (Windows without Developer Mode and not run as "
                  "an administrator; Wine 8, whose CreateSymbolicLinkW makes nothing).");
        // The message names the link with Windows separators.
        QCOMPARE(CreateBookDirectory(link + "/Tavorine"),
                 QStringLiteral("\"%1\" is a link to a folder that does not exist").arg(QDir::toNativeSeparators(link)));
        // Making a folder below the link must not make the folder that the link points at.
        QVERIFY(!QFileInfo::exists(dir_.path() + "/gone"));
    }
};

QTEST_GUILESS_MAIN(TestBookLocation)
#include "test_book_location.moc"
