// The book stays beside the program wherever the user may write there, and moves to the
// user's data folder where the user may not, or where the program is installed.

#include "BookFixture.h"
#include "Unprivileged.h"

#include "platform/BookLocation.h"
#include "platform/HelpViewer.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// For everyone, so that the rights of the user who runs the check decide.
constexpr QFile::Permissions WritableFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                              | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
constexpr QFile::Permissions ReadOnlyFolder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
constexpr QFile::Permissions WritableFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther;
constexpr QFile::Permissions ReadOnlyFile = QFile::ReadOwner | QFile::ReadOther;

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
        QTest::addColumn<int>("place");
        QTest::newRow("writable folder") << false << true << "" << int(BesideTheProgram);
        QTest::newRow("writable folder, read-only book") << false << true << "read-only" << int(BesideTheProgram);
        QTest::newRow("folder not writable") << false << false << "" << int(UserDataFolder);
        QTest::newRow("folder not writable, writable book") << false << false << "writable" << int(BesideTheProgram);
        QTest::newRow("folder not writable, read-only book") << false << false << "read-only" << int(UserDataFolder);
        QTest::newRow("installed, folder not writable") << true << false << "" << int(UserDataFolder);
        QTest::newRow("installed, writable folder") << true << true << "" << int(UserDataFolder);
        QTest::newRow("installed, writable book") << true << true << "writable" << int(BesideTheProgram);
    }
    void bookFolderFollowsWhatTheUserMayWrite()
    {
        QFETCH(bool, installed);
        QFETCH(bool, folderWritable);
        QFETCH(QString, book);
        QFETCH(int, place);
        // A folder of its own holds the help file beside the program; an installed tree
        // keeps it in its data folder.
        QTemporaryDir prefix;
        const QString programDirectory = prefix.filePath("bin");
        const QString helpFile = installed ? QDir(programDirectory).filePath(InstalledHelpDirectory + "/Tavorine.hlp")
                                           : QDir(programDirectory).filePath("Tavorine.hlp");
        QVERIFY(QDir().mkpath(QFileInfo(helpFile).path()) && QDir().mkpath(programDirectory));
        QVERIFY(QFile(helpFile).open(QIODevice::WriteOnly));
        if (!book.isEmpty()) {
            writeBookFile(programDirectory, bookFileBytes({{"Kept", "", "", ""}}));
            QVERIFY(QFile::setPermissions(bookPath(programDirectory), book == "writable" ? WritableFile : ReadOnlyFile));
        }
        QVERIFY(QFile::setPermissions(prefix.path(), WritableFolder));
        QVERIFY(QFile::setPermissions(programDirectory, folderWritable ? WritableFolder : ReadOnlyFolder));

        const int answer = runAsUnprivileged([programDirectory] {
            const QString chosen = ChooseBookDirectory(programDirectory, ProbeProgramFolder(programDirectory),
                                                       QStringLiteral("/home/someone/.local/share/Tavorine"));
            return chosen == programDirectory ? BesideTheProgram : UserDataFolder;
        });
        QFile::setPermissions(programDirectory, WritableFolder); // lets the temporary folder go
        QCOMPARE(answer, place);
    }

    void userDataFolderFollowsAnAbsoluteXdgDataHomeOnly_data()
    {
        QTest::addColumn<QByteArray>("xdgDataHome");
        QTest::addColumn<QString>("folder");
        QTest::newRow("unset") << QByteArray() << "/home/ann/.local/share/Tavorine";
        QTest::newRow("absolute") << QByteArray("/data/ann") << "/data/ann/Tavorine";
        QTest::newRow("absolute, with a trailing slash") << QByteArray("/data/ann/") << "/data/ann/Tavorine";
        QTest::newRow("relative: ignored") << QByteArray("rel/data") << "/home/ann/.local/share/Tavorine";
        QTest::newRow("relative to the current folder: ignored") << QByteArray("./data")
                                                                 << "/home/ann/.local/share/Tavorine";
    }
    void userDataFolderFollowsAnAbsoluteXdgDataHomeOnly()
    {
        QFETCH(QByteArray, xdgDataHome);
        QFETCH(QString, folder);
        QCOMPARE(UserDataDirectory(xdgDataHome, "/home/ann", "Tavorine"), folder);
    }

    void missingBookFolderIsCreatedWithTheFoldersAboveForItsOwnerAlone()
    {
        QTemporaryDir home;
        QVERIFY(QFile::setPermissions(home.path(), WritableFolder));
        const QString folder = home.path() + "/.local/share/Tavorine";
        const mode_t umask = ::umask(0);
        const QString problem = CreateBookDirectory(folder);
        ::umask(umask);
        QCOMPARE(problem, QString());
        QVERIFY(QFileInfo(folder).isDir());
        const QFile::Permissions ownerAlone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                              | QFile::WriteUser | QFile::ExeUser;
        for (const QString &created : {folder, home.path() + "/.local/share", home.path() + "/.local"})
            QCOMPARE(QFile::permissions(created), ownerAlone);
        QCOMPARE(QFile::permissions(home.path()) & QFile::WriteOther, QFile::WriteOther); // not its to change
        QCOMPARE(CreateBookDirectory(folder), QString()); // already there
    }

    void bookFolderUnderALinkToNothingSaysSo()
    {
        QTemporaryDir home;
        QVERIFY(QFile::link(home.filePath("gone"), home.filePath("data")));
        QCOMPARE(CreateBookDirectory(home.filePath("data/Tavorine")),
                 QStringLiteral("\"%1\" is a link to \"%2\", which does not exist")
                     .arg(home.filePath("data"), home.filePath("gone")));
        QVERIFY(!QFileInfo::exists(home.filePath("gone")));
    }

    void bookFolderThatCannotBeCreatedGivesTheReason()
    {
        QTemporaryDir home;
        writeBookFile(home.path(), "in the way");
        const QString folder = bookPath(home.path()) + "/Tavorine";
        QCOMPARE(CreateBookDirectory(folder), QString::fromLocal8Bit(strerror(ENOTDIR)));
        QCOMPARE(readBookFile(home.path()), QByteArray("in the way"));
    }
};

QTEST_GUILESS_MAIN(TestBookLocation)
#include "test_book_location.moc"
