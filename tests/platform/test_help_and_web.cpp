// Help and the web shortcuts start real programs: stand-ins that write down how they were
// started, placed beside the program or on the search path.

#include "FakePlatform.h"
#include "MainWindowFixture.h"

#include "platform/HelpViewer.h"
#include "ui/WebShortcut.h"

#include <csignal>
#include <pthread.h>

namespace {

// A program that records its working directory and each argument, one file per run.
void writeStandIn(const QString &directory, const QString &name, int exitCode = 0)
{
    // The script is named exactly like the program the code under test looks for, so finding and
    // starting it proves which copy was chosen.
    QFile script(QDir(directory).filePath(name));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Lines go to a ".part" file first and are renamed at the end, so a reader never sees half a
    // log; "$$" adds the shell's process id and keeps runs apart. The first arg fills %1 and %2,
    // the second fills %3.
    script.write(QStringLiteral("#!/bin/sh\n"
                                "log=\"%1/%2.$$.log\"\n"
                                "pwd > \"$log.part\"\n"
                                "for argument in \"$@\"; do printf '%s\\n' \"$argument\" >> \"$log.part\"; done\n"
                                "mv \"$log.part\" \"$log\"\n"
                                "exit %3\n")
                     .arg(directory, name)
                     .arg(exitCode)
                     .toUtf8());
    script.close();
    // Without the owner's execute bit the program could not be started, and the test would
    // exercise the "cannot start" path instead.
    script.setPermissions(script.permissions() | QFile::ExeOwner);
}

// Each run's lines: the working directory, then the arguments.
QList<QStringList> runsOf(const QString &directory, const QString &name)
{
    QList<QStringList> runs;
    // The pattern matches only finished logs; ".part" files from runs still writing do not end in
    // ".log".
    for (const QString &log : QDir(directory).entryList({name + ".*.log"}, QDir::Files)) {
        QFile file(QDir(directory).filePath(log));
        file.open(QIODevice::ReadOnly);
        // Skipping empty parts drops the empty entry after the final newline. It would also drop
        // an empty argument.
        runs.append(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts));
    }
    return runs;
}

} // namespace

class TestHelpAndWeb : public QObject
{
    Q_OBJECT

    QTemporaryDir searchPath_{QDir::tempPath() + "/search path XXXXXX"};
    // Read when the object is built, before init changes PATH, so cleanupTestCase can restore the
    // PATH the test run started with.
    QByteArray originalPath_ = qgetenv("PATH");

private slots:
    void init()
    {
        // The temporary folder comes first so its scripts win; the system folders stay on the path
        // because the scripts need sh, printf and mv. The folder name has a blank in it, so path
        // handling with blanks is exercised too.
        qputenv("PATH", QFile::encodeName(searchPath_.path()) + ":/usr/bin:/bin");
        // Empties the folder before each test, so scripts and logs left by an earlier test are not
        // counted.
        QDir(searchPath_.path()).removeRecursively();
        QDir().mkpath(searchPath_.path());
    }
    void cleanupTestCase() { qputenv("PATH", originalPath_); }

    void helpStartsTheViewerBesideTheProgramWithThePathAsOneArgument()
    {
        MainWindowFixture app;
        app.start();
        const QString programDirectory = app.platform.directory.path() + "/with blanks";
        QDir().mkpath(programDirectory);
        // The program's directory has blanks in its name here; the path stays one argument.
        struct : FakePlatform
        {
            QString directoryWithBlanks;
            QString ProgramDirectory() const override { return directoryWithBlanks; }
        } platform;
        platform.directoryWithBlanks = programDirectory;
        // The window gets the overriding platform, not app.platform, so the program directory it
        // sees is the one with blanks.
        frmPhone window(app.book, platform);
        writeStandIn(programDirectory, "winhelp");
        // A second copy on the search path; it must stay unused, because the copy beside the
        // program wins.
        writeStandIn(searchPath_.path(), "winhelp");

        // Cleared so the check at the end shows that opening help does not mark the book changed.
        app.book.BookChanged = false;
        window.findChild<QAction *>("mnuHelpHelp")->trigger();
        // Two triggers must give two separate runs; a second request is not dropped while the
        // first viewer may still be running.
        window.findChild<QAction *>("mnuHelpHelp")->trigger();
        // Started programs run on their own, so the count is polled until both logs have appeared.
        QTRY_COMPARE(runsOf(programDirectory, "winhelp").size(), 2);
        const QString helpFile = programDirectory + "/Tavorine.hlp";
        QCOMPARE(HelpFilePath(programDirectory), helpFile);
        for (const QStringList &run : runsOf(programDirectory, "winhelp"))
            QCOMPARE(run, (QStringList{programDirectory, helpFile}));
        QVERIFY(runsOf(searchPath_.path(), "winhelp").isEmpty());
        QVERIFY(platform.shown.isEmpty()); // a missing help file is the viewer's business
        QVERIFY(!app.book.BookChanged);
    }

    void helpFindsTheViewerAndFileOfAnInstalledTree()
    {
        // An installed tree at a prefix of its own, not the one it was built for.
        QTemporaryDir prefix;
        const QDir bin(prefix.filePath("bin"));
        // cleanPath turns the joined path into the normal form the comparisons below rely on.
        const QString viewerDirectory = QDir::cleanPath(bin.filePath(InstalledViewerDirectory));
        const QString helpFile = QDir::cleanPath(bin.filePath(InstalledHelpDirectory + "/Tavorine.hlp"));
        for (const QString &directory : {bin.path(), viewerDirectory, QFileInfo(helpFile).path()})
            QVERIFY(QDir().mkpath(directory));
        // HelpFilePath picks this installed location because the file exists. In the test above no
        // such file existed, and it fell back to the program directory.
        QVERIFY(QFile(helpFile).open(QIODevice::WriteOnly));
        writeStandIn(viewerDirectory, "winhelp");
        writeStandIn(searchPath_.path(), "winhelp");
        MainWindowFixture app;
        app.start();
        struct : FakePlatform
        {
            QString programDirectory;
            QString ProgramDirectory() const override { return programDirectory; }
        } platform;
        platform.programDirectory = bin.path();
        frmPhone window(app.book, platform);

        window.findChild<QAction *>("mnuHelpHelp")->trigger();
        QTRY_COMPARE(runsOf(viewerDirectory, "winhelp").size(), 1);
        QCOMPARE(HelpFilePath(bin.path()), helpFile);
        // The working directory is the program's own bin directory, not the viewer's folder.
        QCOMPARE(runsOf(viewerDirectory, "winhelp")[0], (QStringList{bin.path(), helpFile}));
        QVERIFY(runsOf(searchPath_.path(), "winhelp").isEmpty());
        QVERIFY(platform.shown.isEmpty());
    }

    // The program ignores SIGXFSZ for its own saves; the programs it starts get every
    // signal at its default, and none blocked, as if started from a shell.
    void startedProgramsGetTheDefaultSignals()
    {
        MainWindowFixture app;
        app.start();
        QFile script(QDir(searchPath_.path()).filePath("winhelp"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Read by the shell's own built-ins: a command it forks would find the shell's mask
        // as the shell sets it around the fork, not as the shell was started with.
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "while read -r line; do\n"
                                    "  case $line in SigIgn:*|SigBlk:*) echo \"$line\";; esac\n"
                                    "done < /proc/$$/status > \"%1/signals.part\"\n"
                                    "mv \"%1/signals.part\" \"%1/signals\"\n")
                         .arg(searchPath_.path())
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);

        // SIG_IGN and the blocked mask carry over into a child, so these two settings make the
        // test fail unless the starter resets them for the child.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        app.trigger("mnuHelpHelp");
        // The settings are restored right after the trigger, so the child must already have been
        // spawned inside that call to see them.
        pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
        std::signal(SIGXFSZ, previous);

        QFile dispositions(QDir(searchPath_.path()).filePath("signals"));
        QTRY_VERIFY(dispositions.exists());
        QVERIFY(dispositions.open(QIODevice::ReadOnly));
        for (const QByteArray &line : dispositions.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            // mid(7) drops the "SigIgn:" or "SigBlk:" prefix; the rest is a hexadecimal mask.
            const quint64 set = line.mid(7).trimmed().toULongLong(nullptr, 16);
            // In these masks, signal n is bit n-1, so each check asks whether that signal is
            // ignored or blocked.
            QVERIFY2(!(set & (1ull << (SIGXFSZ - 1))) && !(set & (1ull << (SIGUSR1 - 1))), line.constData());
        }
    }

    void helpFindsTheViewerOnTheSearchPath()
    {
        MainWindowFixture app;
        app.start();
        writeStandIn(searchPath_.path(), "winhelp");
        app.trigger("mnuHelpHelp");
        QTRY_COMPARE(runsOf(searchPath_.path(), "winhelp").size(), 1);
        // With no copy beside the program, the search path supplies the viewer; its last argument
        // is still the help file path.
        QCOMPARE(runsOf(searchPath_.path(), "winhelp")[0].last(), HelpFilePath(app.platform.directory.path()));
    }

    void helpWithoutAViewerSaysSo()
    {
        MainWindowFixture app;
        app.start();
        // Nothing named winhelp is in the emptied folder, so the start fails and the message
        // reports why.
        app.trigger("mnuHelpHelp");
        QCOMPARE(app.platform.shown.size(), 1);
        QCOMPARE(app.platform.shown[0].text,
                 QStringLiteral("The help viewer could not be started: No such file or directory."));
    }

    void webShortcutsHandTheirAddressToTheOpener_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("address");
        QTest::newRow("Yellow Pages") << "mnuInternetYellow" << "http://www.yellowpages.com";
        QTest::newRow("Post Office") << "mnuInternetPost" << "http://www.usps.com/postal_center.asp";
    }
    void webShortcutsHandTheirAddressToTheOpener()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, address);
        MainWindowFixture app;
        // Deleting an entry after answering Ok sets BookChanged, so the check at the end can show
        // the shortcut leaves it set.
        app.start({entry("A"), entry("B")});
        app.platform.answers = {MessageAnswer::Ok};
        app.trigger("mnuFileDelete");
        writeStandIn(searchPath_.path(), "xdg-open");
        app.trigger(menuItem.toLatin1());
        QTRY_COMPARE(runsOf(searchPath_.path(), "xdg-open").size(), 1);
        // The opener starts in the program directory and gets only the address.
        QCOMPARE(runsOf(searchPath_.path(), "xdg-open")[0], (QStringList{app.platform.directory.path(), address}));
        QCOMPARE(app.platform.shown.size(), 1); // only the delete's question
        QVERIFY(app.book.BookChanged);          // left as it was
    }

    void anOpenerThatCannotShowThePageIsNotExamined()
    {
        MainWindowFixture app;
        app.start();
        // The opener exits with status 3, and the test expects no message for it; only a failed
        // start is reported.
        writeStandIn(searchPath_.path(), "xdg-open", 3);
        app.trigger("mnuInternetPost");
        QTRY_COMPARE(runsOf(searchPath_.path(), "xdg-open").size(), 1);
        QVERIFY(app.platform.shown.isEmpty());
    }

    void anUnreachableOpenerShowsTheOneMessage()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        // The book file's bytes before the shortcut, compared afterwards to show that nothing was
        // written.
        const QByteArray before = app.file();
        app.trigger("mnuInternetYellow");
        QCOMPARE(app.platform.shown.size(), 1);
        QCOMPARE(app.platform.shown[0].text, QStringLiteral("Something went wrong, but I don't know what!  Error 2"));
        QCOMPARE(app.platform.shown[0].title, QString()); // the application title
        QCOMPARE(app.platform.shown[0].buttons, MessageButtons::Ok);
        QVERIFY(!app.book.BookChanged);
        QCOMPARE(app.file(), before);
        // Because BookChanged stayed false, closing asks no question and the window goes away.
        app.close(); // no prompt
        QVERIFY(!app.window);
    }

    void anOpenerThatCannotStartReportsItsNumber()
    {
        FakePlatform platform;
        QFile opener(QDir(searchPath_.path()).filePath("xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // Marked executable, but this text is neither a binary nor a script with an interpreter
        // line, so starting it fails with ENOEXEC, and that number must appear in the message.
        opener.write("not a program");
        opener.close();
        opener.setPermissions(opener.permissions() | QFile::ExeOwner);
        // Called directly with no parent window and a bare FakePlatform, so the error path is
        // tested without a main window.
        OpenWebShortcut(nullptr, PostOfficeAddress, platform);
        QCOMPARE(platform.shown.size(), 1);
        QCOMPARE(platform.shown[0].text,
                 QStringLiteral("Something went wrong, but I don't know what!  Error %1").arg(ENOEXEC));
    }
};

// A full application object is created because the window tests build widgets.
QTEST_MAIN(TestHelpAndWeb)
#include "test_help_and_web.moc"
