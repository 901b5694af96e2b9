// Where the book lives, decided from what the user may write and where the program lies,
// with the folders given: on Windows an installed copy (in Program Files, its x86 twin or
// the user's own programs folder) keeps its book in %APPDATA%\Tavorine.

#include "platform/BookLocation.h"

#include <QtTest>

namespace {

// The first three folders are the roots passed to IsInInstallFolder; a program directory inside
// any of them counts as installed.
const QString ProgramFiles = QStringLiteral("C:\\Program Files");
const QString ProgramFilesX86 = QStringLiteral("C:\\Program Files (x86)");
const QString UserPrograms = QStringLiteral("C:\\Users\\Ann\\AppData\\Local\\Programs");
// The per-user data folder handed to ChooseBookFolders; the tests expect every book that does not
// stay beside the program to be read from or saved here.
const QString Roaming = QStringLiteral("C:\\Users\\Ann\\AppData\\Roaming\\Tavorine");

// Says which of the two folders a row expects; it travels through the data columns as an int.
enum Place { BesideTheProgram, UserDataFolder };

} // namespace

class TestBookLocationRule : public QObject
{
    Q_OBJECT

private slots:
    // Taken together, the rows expect the book beside the program when the book there is writable,
    // or when the folder is writable and the program is not installed; every other row expects the
    // data folder.
    void bookFolderFollowsWhereTheProgramLiesAndWhatTheUserMayWrite_data()
    {
        QTest::addColumn<QString>("programDirectory");
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<bool>("bookWritable");
        QTest::addColumn<int>("place");
        const QString portable = QStringLiteral("D:\\Tools\\Tavorine");
        QTest::newRow("portable folder") << portable << true << false << int(BesideTheProgram);
        QTest::newRow("portable folder, writable book") << portable << true << true << int(BesideTheProgram);
        QTest::newRow("read-only folder") << portable << false << false << int(UserDataFolder);
        QTest::newRow("read-only folder, writable book") << portable << false << true << int(BesideTheProgram);
        const QString installed = ProgramFiles + "\\Tavorine";
        QTest::newRow("Program Files") << installed << false << false << int(UserDataFolder);
        // Being installed wins over a writable folder: a writable Program Files copy still keeps
        // its book in the data folder.
        QTest::newRow("Program Files, writable for the user") << installed << true << false << int(UserDataFolder);
        QTest::newRow("Program Files, writable book beside") << installed << false << true << int(BesideTheProgram);
        QTest::newRow("Program Files (x86)") << ProgramFilesX86 + "\\Tavorine" << true << false << int(UserDataFolder);
        QTest::newRow("per-user programs folder") << UserPrograms + "\\Tavorine" << true << false << int(UserDataFolder);
        QTest::newRow("per-user programs folder, writable book")
            << UserPrograms + "\\Tavorine" << true << true << int(BesideTheProgram);
        // The install check must ignore letter case and accept forward slashes; otherwise this
        // lower-case, slash-separated path would count as portable.
        QTest::newRow("other case, forward slashes") << "c:/program files/Tavorine" << true << false << int(UserDataFolder);
        // The root must match whole folder names, not a text prefix; "Program Files Old" starts
        // with the same letters but is not inside "Program Files".
        QTest::newRow("a folder whose name only begins the same") << "C:\\Program Files Old\\Tavorine" << true << false
                                                                  << int(BesideTheProgram);
    }
    void bookFolderFollowsWhereTheProgramLiesAndWhatTheUserMayWrite()
    {
        QFETCH(QString, programDirectory);
        QFETCH(bool, folderWritable);
        QFETCH(bool, bookWritable);
        QFETCH(int, place);
        const bool installed = IsInInstallFolder(programDirectory, {ProgramFiles, ProgramFilesX86, UserPrograms});
        // The last argument says the data folder holds no book yet, so nothing pulls reading away
        // from the chosen save folder.
        const BookFolders chosen =
            ChooseBookFolders(programDirectory, {folderWritable, bookWritable, installed, bookWritable}, Roaming, false);
        QCOMPARE(chosen.saveTo, place == BesideTheProgram ? programDirectory : Roaming);
        // When the chosen folder can be written, reading and saving use the same place; only a
        // read-only book splits the two.
        QCOMPARE(chosen.readFrom, chosen.saveTo);
    }

    // A book beside the program that the user may read but not write (a read-only mount, a
    // CD, Program Files) is shown until the data folder holds one; saves go to the data folder.
    void aReadOnlyBookBesideTheProgramIsShownUntilTheDataFolderHoldsOne_data()
    {
        QTest::addColumn<QString>("programDirectory");
        QTest::addColumn<bool>("userBookExists");
        QTest::addColumn<int>("readFrom");
        const QString portable = QStringLiteral("E:\\Tavorine");
        const QString installed = ProgramFiles + "\\Tavorine";
        QTest::newRow("read-only folder") << portable << false << int(BesideTheProgram);
        QTest::newRow("read-only folder, once saved") << portable << true << int(UserDataFolder);
        QTest::newRow("Program Files") << installed << false << int(BesideTheProgram);
        QTest::newRow("Program Files, once saved") << installed << true << int(UserDataFolder);
    }
    void aReadOnlyBookBesideTheProgramIsShownUntilTheDataFolderHoldsOne()
    {
        QFETCH(QString, programDirectory);
        QFETCH(bool, userBookExists);
        QFETCH(int, readFrom);
        const bool installed = IsInInstallFolder(programDirectory, {ProgramFiles, ProgramFilesX86, UserPrograms});
        // Only installed and bookReadable are set; every other field keeps its default.
        ProgramFolderAccess access;
        access.installed = installed;
        access.bookReadable = true;
        const BookFolders chosen = ChooseBookFolders(programDirectory, access, Roaming, userBookExists);
        // Reading stays beside the program until a book exists in the data folder, and then moves
        // there for good.
        QCOMPARE(chosen.readFrom, readFrom == BesideTheProgram ? programDirectory : Roaming);
        // Saves go to the data folder in every row, whether or not the folder beside the program
        // is installed.
        QCOMPARE(chosen.saveTo, Roaming);
    }

    void aFolderThatCannotBeFoundMakesNoProgramInstalled()
    {
        // Empty roots stand for folders that could not be looked up; they must not match every
        // path and make any program count as installed.
        QVERIFY(!IsInInstallFolder(QStringLiteral("C:\\Tavorine"), {QString(), QString()}));
    }
};

// No application object is created, since these tests call plain functions and show no window.
QTEST_APPLESS_MAIN(TestBookLocationRule)
#include "test_book_location_rule.moc"
