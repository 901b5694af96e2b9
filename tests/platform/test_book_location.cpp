// The book stays beside the program wherever the user may write there, and moves to the
// user's data folder where the user may not, or where the program is installed.

#include "BookFixture.h"
#include "FaultySystemCalls.h"
#include "Unprivileged.h"

#include "platform/BookLocation.h"
#include "platform/HelpViewer.h"
#include "platform/SystemError.h"
#include "platform/posix/SystemPath_p.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// For everyone, so that the rights of the user who runs the check decide.
constexpr QFile::Permissions WritableFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                              | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
// Owner and others alike, as for the folders above.
constexpr QFile::Permissions ReadOnlyFolder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
constexpr QFile::Permissions WritableFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther;
constexpr QFile::Permissions ReadOnlyFile = QFile::ReadOwner | QFile::ReadOther;

// Used as numbers: readFrom * 2 + saveTo packs both choices into one int from 0 to 3.
enum Place { BesideTheProgram, UserDataFolder };

} // namespace

class TestBookLocation : public QObject
{
    Q_OBJECT

private slots:
    void bookFolderFollowsWhatTheUserMayWrite_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<QString>("book"); // "", "writable" or "read-only"
        QTest::addColumn<int>("readFrom");
        QTest::addColumn<int>("saveTo");
        // A book beside the program keeps both reading and saving there whenever the folder or the
        // book is writable. A read-only book in a folder that cannot be written is read in place
        // but saved to the data folder. In an installed tree, only a writable book keeps the
        // program folder, even when the folder itself is writable.
        QTest::newRow("writable folder") << false << true << "" << int(BesideTheProgram) << int(BesideTheProgram);
        QTest::newRow("writable folder, read-only book")
            << false << true << "read-only" << int(BesideTheProgram) << int(BesideTheProgram);
        QTest::newRow("folder not writable") << false << false << "" << int(UserDataFolder) << int(UserDataFolder);
        QTest::newRow("folder not writable, writable book")
            << false << false << "writable" << int(BesideTheProgram) << int(BesideTheProgram);
        QTest::newRow("folder not writable, read-only book: shown, saved to the data folder")
            << false << false << "read-only" << int(BesideTheProgram) << int(UserDataFolder);
        QTest::newRow("installed, folder not writable") << true << false << "" << int(UserDataFolder) << int(UserDataFolder);
        QTest::newRow("installed, writable folder") << true << true << "" << int(UserDataFolder) << int(UserDataFolder);
        QTest::newRow("installed, writable book") << true << true << "writable" << int(BesideTheProgram)
                                                  << int(BesideTheProgram);
        QTest::newRow("installed, read-only book: shown, saved to the data folder")
            << true << false << "read-only" << int(BesideTheProgram) << int(UserDataFolder);
    }
    void bookFolderFollowsWhatTheUserMayWrite()
    {
        QFETCH(bool, installed);
        QFETCH(bool, folderWritable);
        QFETCH(QString, book);
        QFETCH(int, readFrom);
        QFETCH(int, saveTo);
        // A folder of its own holds the help file beside the program; an installed tree
        // keeps it in its data folder.
        QTemporaryDir prefix;
        const QString programDirectory = prefix.filePath("bin");
        // "installed" is never passed to the code under test; only where the help file lies
        // differs between the rows.
        const QString helpFile = installed ? QDir(programDirectory).filePath(InstalledHelpDirectory + "/Tavorine.hlp")
                                           : QDir(programDirectory).filePath("Tavorine.hlp");
        QVERIFY(QDir().mkpath(QFileInfo(helpFile).path()) && QDir().mkpath(programDirectory));
        QVERIFY(QFile(helpFile).open(QIODevice::WriteOnly));
        if (!book.isEmpty()) {
            writeBookFile(programDirectory, bookFileBytes({{"Kept", "", "", ""}}));
            QVERIFY(QFile::setPermissions(bookPath(programDirectory), book == "writable" ? WritableFile : ReadOnlyFile));
        }
        // The prefix is open to everyone, so the user who runs the probe can reach bin.
        QVERIFY(QFile::setPermissions(prefix.path(), WritableFolder));
        QVERIFY(QFile::setPermissions(programDirectory, folderWritable ? WritableFolder : ReadOnlyFolder));

        // This folder is never created; it is only compared against.
        const QString userData = QStringLiteral("/home/someone/.local/share/Tavorine");
        // The probe and the choice run inside runAsUnprivileged, and both answers come back packed
        // in one int.
        const int answer = runAsUnprivileged([programDirectory, userData] {
            const BookFolders chosen =
                ChooseBookFolders(programDirectory, ProbeProgramFolder(programDirectory), userData, false);
            const auto place = [&](const QString &folder) { return folder == programDirectory ? BesideTheProgram : UserDataFolder; };
            // For example, reading beside the program (0) and saving to the data folder (1) gives
            // 0 * 2 + 1 = 1.
            return place(chosen.readFrom) * 2 + place(chosen.saveTo);
        });
        // Restored before the comparison, because a failing QCOMPARE returns from the slot and the
        // temporary folder could not be emptied otherwise.
        QFile::setPermissions(programDirectory, WritableFolder); // lets the temporary folder go
        QCOMPARE(answer, readFrom * 2 + saveTo);
    }

    void aFolderNamedInAnyBytesHoldsTheBook()
    {
        // The bytes "dat\xff" are no UTF-8: the folder, beside the program or as the data
        // folder, is named exactly, and the book is read and saved there.
        QTemporaryDir top;
        // The name is built and created as raw bytes with mkdir, outside QString.
        const QByteArray folderBytes = QFile::encodeName(top.path()) + "/dat\xff";
        QCOMPARE(::mkdir(folderBytes.constData(), 0700), 0);
        // PathFromSystem and SystemPath must round-trip to the exact bytes.
        const QString folder = PathFromSystem(folderBytes);
        QCOMPARE(SystemPath(folder), folderBytes);
        {
            QFile file;
            const QByteArray bookBytes = folderBytes + "/PhoneBook.dat";
            // The book is created through a raw descriptor opened by its byte name. O_EXCL makes
            // it a new file.
            const int descriptor = ::open(bookBytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY(descriptor >= 0);
            // AutoCloseHandle closes the descriptor when the block ends, so the bytes are written
            // before the folder is probed.
            QVERIFY(file.open(descriptor, QIODevice::WriteOnly, QFile::AutoCloseHandle));
            file.write(bookFileBytes({{"Kept", "", "", ""}}));
        }
        const ProgramFolderAccess access = ProbeProgramFolder(folder);
        QVERIFY(access.folderWritable && access.bookWritable && access.bookReadable);
        QVERIFY(HoldsBook(folder));
        // The folder is writable, so the book is read from it. "/elsewhere" is never chosen.
        QCOMPARE(ChooseBookFolders(folder, access, "/elsewhere", false).readFrom, folder);

        PhoneBookStore book;
        QVERIFY(LoadBook(book, folder).ok());
        QCOMPARE(book.NameAt(0), QStringLiteral("Kept"));
        QVERIFY(book.AppendEntry({"Added", "", "", ""}));
        QVERIFY(SaveBook(book, folder).ok());
        QFile saved;
        const int descriptor = ::open((folderBytes + "/PhoneBook.dat").constData(), O_RDONLY);
        QVERIFY(descriptor >= 0);
        QVERIFY(saved.open(descriptor, QIODevice::ReadOnly, QFile::AutoCloseHandle));
        // Reading the saved file by its byte name shows the save went to the exact folder, with
        // both entries.
        QCOMPARE(saved.readAll(), bookFileBytes({{"Kept", "", "", ""}, {"Added", "", "", ""}}));

        // As the data folder, through XDG_DATA_HOME; the first save makes it.
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        // The data folder's own name is also not UTF-8. The variable is set only for the call to
        // UserBookDirectory.
        qputenv("XDG_DATA_HOME", folderBytes + "/data\xfe");
        const QString userFolder = UserBookDirectory();
        qputenv("XDG_DATA_HOME", before);
        // The user folder is the XDG_DATA_HOME bytes plus the application name, kept byte for
        // byte.
        QCOMPARE(SystemPath(userFolder), folderBytes + "/data\xfe/" + QCoreApplication::applicationName().toUtf8());
        // An empty string means success; otherwise it holds the reason. Here it creates the
        // missing folders.
        QCOMPARE(CreateBookDirectory(userFolder), QString());
        QVERIFY(SaveBook(book, userFolder, FileIdentity()).ok());
        struct stat status {};
        // The saved book is checked through its byte path.
        QCOMPARE(::stat((SystemPath(userFolder) + "/PhoneBook.dat").constData(), &status), 0);
    }

    void aRelativeHomeIsIgnored()
    {
        // The expected fallback home comes from the password database, not from HOME.
        const passwd *user = getpwuid(getuid());
        QVERIFY(user);
        const QByteArray home = qgetenv("HOME");
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        // A relative HOME must be passed over, and with XDG_DATA_HOME unset, only the home
        // fallback is left.
        qputenv("HOME", "relative/home");
        qunsetenv("XDG_DATA_HOME");
        const QString folder = UserBookDirectory();
        qputenv("HOME", home);
        // Restored only if it was set before, so an unset variable stays unset.
        if (!dataHome.isNull())
            qputenv("XDG_DATA_HOME", dataHome);
        QCOMPARE(folder, QDir::cleanPath(QFile::decodeName(user->pw_dir) + "/.local/share/"
                                          + QCoreApplication::applicationName()));
    }

    void userDataFolderFollowsAnAbsoluteXdgDataHomeOnly_data()
    {
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("folder");
        // UserDataDirectory takes the variable, the home and the name directly, so no environment
        // is touched.
        QTest::newRow("unset") << QString() << "/home/ann/.local/share/Tavorine";
        QTest::newRow("absolute") << "/data/ann" << "/data/ann/Tavorine";
        // The trailing slash does not double the separator.
        QTest::newRow("absolute, with a trailing slash") << "/data/ann/" << "/data/ann/Tavorine";
        QTest::newRow("relative: ignored") << "rel/data" << "/home/ann/.local/share/Tavorine";
        // "./data" counts as relative too.
        QTest::newRow("relative to the current folder: ignored") << "./data" << "/home/ann/.local/share/Tavorine";
    }
    void userDataFolderFollowsAnAbsoluteXdgDataHomeOnly()
    {
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, folder);
        QCOMPARE(UserDataDirectory(xdgDataHome, "/home/ann", "Tavorine"), folder);
    }

    void missingBookFolderIsCreatedWithTheFoldersAboveForItsOwnerAlone()
    {
        QTemporaryDir home;
        QVERIFY(QFile::setPermissions(home.path(), WritableFolder));
        const QString folder = home.path() + "/.local/share/Tavorine";
        // With umask 0, the modes come only from CreateBookDirectory. The old umask is put back
        // right after the call.
        const mode_t umask = ::umask(0);
        const QString problem = CreateBookDirectory(folder);
        ::umask(umask);
        QCOMPARE(problem, QString());
        QVERIFY(QFileInfo(folder).isDir());
        // For a file the current user owns, the User bits match the Owner bits.
        const QFile::Permissions ownerAlone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                              | QFile::WriteUser | QFile::ExeUser;
        // Each of the three folders created along the way is for its owner alone.
        for (const QString &created : {folder, home.path() + "/.local/share", home.path() + "/.local"})
            QCOMPARE(QFile::permissions(created), ownerAlone);
        // The home folder existed already and keeps its write-for-others bit.
        QCOMPARE(QFile::permissions(home.path()) & QFile::WriteOther, QFile::WriteOther); // not its to change
        // A folder that already exists counts as success.
        QCOMPARE(CreateBookDirectory(folder), QString()); // already there
    }

    // A power cut after the first save must not lose the folders made for the book: each is
    // synced with the folder that holds its name.
    void theFoldersMadeForTheBookAreOnTheDisk()
    {
        QTemporaryDir home;
        const QString folder = home.path() + "/.local/share/Tavorine";
        // While it lives, it records in syncedFolders each folder that is synced.
        FaultySystemCalls system;
        QCOMPARE(CreateBookDirectory(folder), QString());
        // From the top down: home first, because it holds the name of .local, and so on to the
        // book folder.
        QCOMPARE(system.syncedFolders,
                 QStringList({home.path(), home.path() + "/.local", home.path() + "/.local/share", folder}));
        system.syncedFolders.clear();
        QCOMPARE(CreateBookDirectory(folder), QString()); // already there: nothing to sync
        QCOMPARE(system.syncedFolders, QStringList());
    }

    void bookFolderUnderALinkToNothingSaysSo()
    {
        QTemporaryDir home;
        // "data" is a link to "gone", which is never created.
        QVERIFY(QFile::link(home.filePath("gone"), home.filePath("data")));
        QCOMPARE(CreateBookDirectory(home.filePath("data/Tavorine")),
                 QStringLiteral("\"%1\" is a link to \"%2\", which does not exist")
                     .arg(home.filePath("data"), home.filePath("gone")));
        // The error is reported without creating the link's target.
        QVERIFY(!QFileInfo::exists(home.filePath("gone")));
    }

    void bookFolderThatCannotBeCreatedGivesTheReason()
    {
        QTemporaryDir home;
        // A file stands where a parent folder of the book folder should be.
        writeBookFile(home.path(), "in the way");
        const QString folder = bookPath(home.path()) + "/Tavorine";
        // Creating a folder under a file fails with ENOTDIR, and that error's text is returned.
        QCOMPARE(CreateBookDirectory(folder), SystemErrorText(ENOTDIR));
        // The file in the way is left untouched.
        QCOMPARE(readBookFile(home.path()), QByteArray("in the way"));
    }
};

QTEST_GUILESS_MAIN(TestBookLocation)
#include "test_book_location.moc"
