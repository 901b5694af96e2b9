// What Windows lets the user do in the program's folder, and where an installed copy lies:
// asked of the system itself (the rule that follows is test_book_location_rule's).

#include "BookFixture.h"

#include "platform/BookLocation.h"
#include "ui/Platform.h"
#include "platform/windows/NativePath_p.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <windows.h>

class TestBookLocation : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void init()
    {
        SetFileAttributesW(NativePath(bookPath(dir_.path())).c_str(), FILE_ATTRIBUTE_NORMAL);
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
    }

    void aPortableFolderIsWritableAndKeepsNothingOfTheProbe()
    {
        const ProgramFolderAccess access = ProbeProgramFolder(dir_.path());
        QVERIFY(access.folderWritable);
        QVERIFY(!access.bookWritable);
        QVERIFY(!access.installed);
        QVERIFY(namesInFolder(dir_.path()).isEmpty());
    }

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
        if (book == "folder")
            QVERIFY(QDir(dir_.path()).mkdir(BookFileName));
        else
            writeBookFile(dir_.path(), bookFileBytes({{"Kept", "", "", ""}}));
        if (book == "read-only")
            QVERIFY(SetFileAttributesW(NativePath(bookPath(dir_.path())).c_str(), FILE_ATTRIBUTE_READONLY));
        QProcess holder;
        if (book == "held open") {
            holder.start(QDir(QCoreApplication::applicationDirPath()).filePath("hold_file.exe"),
                         {QDir::toNativeSeparators(bookPath(dir_.path()))});
            QVERIFY(holder.waitForReadyRead(30000));
        }
        const bool found = ProbeProgramFolder(dir_.path()).bookWritable;
        holder.closeWriteChannel();
        holder.waitForFinished(30000);
        QCOMPARE(found, writable);
    }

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
        const QString program = QDir(QDir(root).filePath(below))
                                    .filePath(QStringLiteral("Tavorine test %1").arg(GetCurrentProcessId()));
        QVERIFY(QDir().mkpath(program));
        const ProgramFolderAccess access = ProbeProgramFolder(program);
        QDir(program).removeRecursively();
        QVERIFY(access.installed);
    }

    void theUsersFolderIsInTheRoamingApplicationData()
    {
        const QString roaming = qEnvironmentVariable("APPDATA");
        QVERIFY(!roaming.isEmpty());
        QCOMPARE(QDir::toNativeSeparators(UserBookDirectory()).toLower(),
                 QDir::toNativeSeparators(roaming + "/Tavorine").toLower());
    }
};

QTEST_GUILESS_MAIN(TestBookLocation)
#include "test_book_location.moc"
