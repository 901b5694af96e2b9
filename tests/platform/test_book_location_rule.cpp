// Where the book lives, decided from what the user may write and where the program lies,
// with the folders given: on Windows an installed copy (in Program Files, its x86 twin or
// the user's own programs folder) keeps its book in %APPDATA%\Tavorine.

#include "platform/BookLocation.h"

#include <QtTest>

namespace {

const QString ProgramFiles = QStringLiteral("C:\\Program Files");
const QString ProgramFilesX86 = QStringLiteral("C:\\Program Files (x86)");
const QString UserPrograms = QStringLiteral("C:\\Users\\Ann\\AppData\\Local\\Programs");
const QString Roaming = QStringLiteral("C:\\Users\\Ann\\AppData\\Roaming\\Tavorine");

enum Place { BesideTheProgram, UserDataFolder };

} // namespace

class TestBookLocationRule : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("Program Files, writable for the user") << installed << true << false << int(UserDataFolder);
        QTest::newRow("Program Files, writable book beside") << installed << false << true << int(BesideTheProgram);
        QTest::newRow("Program Files (x86)") << ProgramFilesX86 + "\\Tavorine" << true << false << int(UserDataFolder);
        QTest::newRow("per-user programs folder") << UserPrograms + "\\Tavorine" << true << false << int(UserDataFolder);
        QTest::newRow("per-user programs folder, writable book")
            << UserPrograms + "\\Tavorine" << true << true << int(BesideTheProgram);
        QTest::newRow("other case, forward slashes") << "c:/program files/Tavorine" << true << false << int(UserDataFolder);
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
        const QString chosen = ChooseBookDirectory(programDirectory, {folderWritable, bookWritable, installed}, Roaming);
        QCOMPARE(chosen, place == BesideTheProgram ? programDirectory : Roaming);
    }

    void aFolderThatCannotBeFoundMakesNoProgramInstalled()
    {
        QVERIFY(!IsInInstallFolder(QStringLiteral("C:\\Tavorine"), {QString(), QString()}));
    }
};

QTEST_APPLESS_MAIN(TestBookLocationRule)
#include "test_book_location_rule.moc"
