// Help and the web shortcuts on Windows start real programs: a stand-in that writes down
// how it was started (record_start.exe, built beside the tests), copied to where the
// program looks for the one it starts.

#include "FakePlatform.h"
#include "MainWindowFixture.h"

#include "platform/HelpViewer.h"
#include "platform/OpenDocument.h"
#include "platform/SystemError.h"
#include "platform/windows/HelpViewer_p.h"

namespace {

// A stand-in under the given name in directory.
void placeStandIn(const QString &directory, const QString &name)
{
    const QString standIn = QDir(QCoreApplication::applicationDirPath()).filePath("record_start.exe");
    QVERIFY2(QFile::copy(standIn, QDir(directory).filePath(name)), qPrintable(standIn));
}

// Each run's lines: the working directory, the command line, then the arguments.
QList<QStringList> runsOf(const QString &directory, const QString &name)
{
    QList<QStringList> runs;
    for (const QString &log : QDir(directory).entryList({name + ".*.log"}, QDir::Files)) {
        QFile file(QDir(directory).filePath(log));
        file.open(QIODevice::ReadOnly);
        runs.append(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts));
    }
    return runs;
}

// The program's folder for the test: with blanks in its name, as "C:\Program Files" has.
struct ProgramFolderWithBlanks : FakePlatform
{
    ProgramFolderWithBlanks() { QDir().mkpath(programDirectory()); }
    QString programDirectory() const { return directory.filePath("Program Files/Tavorine 2"); }
    QString ProgramDirectory() const override { return programDirectory(); }
};

} // namespace

class TestHelpAndWeb : public QObject
{
    Q_OBJECT

private slots:
    void helpStartsTheViewerBesideTheProgramByItsCommandLine()
    {
        MainWindowFixture app;
        app.start();
        ProgramFolderWithBlanks platform;
        const QString programDirectory = platform.programDirectory();
        placeStandIn(programDirectory, "winhelp.exe");
        frmPhone window(app.book, platform);

        app.book.BookChanged = false;
        window.findChild<QAction *>("mnuHelpHelp")->trigger();
        window.findChild<QAction *>("mnuHelpHelp")->trigger();
        QTRY_COMPARE(runsOf(programDirectory, "winhelp").size(), 2);
        const QString helpFile = QDir::toNativeSeparators(programDirectory + "/Tavorine.hlp");
        QCOMPARE(HelpFilePath(programDirectory), QDir::fromNativeSeparators(helpFile));
        for (const QStringList &run : runsOf(programDirectory, "winhelp")) {
            QCOMPARE(QDir::fromNativeSeparators(run[0]), programDirectory); // the working directory
            // "winhelp " and the path, unquoted: the viewer gets the path in pieces...
            QCOMPARE(run[1], "winhelp " + helpFile);
            QVERIFY(run.size() > 3);
            // ...and takes it, as winhelp.exe does, from its command line whole.
            QCOMPARE(HelpFileOfCommandLine(run[1]), helpFile);
        }
        QVERIFY(platform.shown.isEmpty()); // a missing help file is the viewer's business
        QVERIFY(!app.book.BookChanged);
    }

    void theViewerTakesThePathFromItsCommandLine_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("helpFile");
        QTest::newRow("blanks in the path") << "winhelp C:\\Program Files\\Tavorine\\Tavorine.hlp"
                                            << "C:\\Program Files\\Tavorine\\Tavorine.hlp";
        QTest::newRow("a run of blanks in a folder's name") << "winhelp D:\\My  Books\\Tavorine.hlp"
                                                            << "D:\\My  Books\\Tavorine.hlp";
        QTest::newRow("the program named by its quoted path")
            << "\"C:\\Program Files\\Tavorine\\winhelp.exe\" C:\\Program Files\\Tavorine\\Tavorine.hlp"
            << "C:\\Program Files\\Tavorine\\Tavorine.hlp";
        QTest::newRow("a quoted path") << "winhelp \"C:\\Program Files\\Tavorine\\Tavorine.hlp\""
                                       << "C:\\Program Files\\Tavorine\\Tavorine.hlp";
        QTest::newRow("no file") << "winhelp" << "";
    }
    void theViewerTakesThePathFromItsCommandLine()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, helpFile);
        QCOMPARE(HelpFileOfCommandLine(commandLine), helpFile);
    }

    void helpWithoutAViewerBesideTheProgramGivesTheSystemsNumber()
    {
        MainWindowFixture app;
        app.start();
        app.trigger("mnuHelpHelp");
        QCOMPARE(app.platform.shown.size(), 1);
        constexpr int FileNotFound = 2; // Windows' ERROR_FILE_NOT_FOUND
        QCOMPARE(app.platform.shown[0].text,
                 QStringLiteral("The help viewer could not be started: %1.").arg(SystemErrorText(FileNotFound)));
        QVERIFY(app.platform.shown[0].text.contains("(error 2)"));
        QVERIFY(!app.book.BookChanged);
    }

    // The shell's open verb starts what it opens with the working directory given; a
    // program stands in for the web page here, since an address would open a real browser.
    void theShellOpensTheDocumentWithTheOpenVerb()
    {
        ProgramFolderWithBlanks platform;
        const QString folder = platform.programDirectory();
        placeStandIn(folder, "page.exe");
        QCOMPARE(ShellExecute(0, QStringLiteral("Open"), QDir(folder).filePath("page.exe"), QString(), folder,
                              ShowNormal),
                 0);
        QTRY_COMPARE(runsOf(folder, "page").size(), 1);
        const QStringList run = runsOf(folder, "page")[0];
        QCOMPARE(QDir::fromNativeSeparators(run[0]), folder);
        QCOMPARE(run.size(), 2); // no arguments: no command shell came in between
    }
};

QTEST_MAIN(TestHelpAndWeb)
#include "test_help_and_web.moc"
