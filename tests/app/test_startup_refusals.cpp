#include "MainWindowFixture.h"
#include "Unprivileged.h"

#include <sys/stat.h>

// The books that the program refuses at start, each met as the user meets it.
class TestStartupRefusals : public QObject
{
    Q_OBJECT

private slots:
    // Each refusal at start ends with what the user can do next.
    void aRefusalSaysWhatToDoNext_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("advice"); // %1 is the book's folder
        QTest::newRow("no book") << "garbage" << "Put a good copy in its place from a backup, or move it out of "
                                                 "\"%1\" to start a new book there; then start Tavorine again.";
        QTest::newRow("named pipe") << "fifo" << "Move it away, or put the phone book file in its place; then start "
                                                 "Tavorine again.";
        QTest::newRow("unreadable") << "unreadable" << "Give yourself permission to read it; then start Tavorine again.";
        QTest::newRow("link to nothing") << "dangling" << "put the book back there, or remove the link to start a new book.";
    }
    void aRefusalSaysWhatToDoNext()
    {
        QFETCH(QString, kind);
        QFETCH(QString, advice);
        FakePlatform platform;
        const QString directory = platform.directory.path();
        const QString book = bookPath(directory);
        if (kind == "fifo") {
            QCOMPARE(mkfifo(QFile::encodeName(book).constData(), 0600), 0);
        } else if (kind == "dangling") {
            QVERIFY(QFile::link("gone.dat", book));
        } else {
            writeBookFile(directory, QByteArray("-09/22/00-\x05\x00", 12));
            if (kind == "unreadable")
                QVERIFY(QFile::setPermissions(book, QFile::WriteOwner));
        }
        const auto start = [&] {
            PhoneBookStore store;
            alarm(30); // a start that blocks ends the test here instead of hanging it
            if (OpenMainWindow(store, platform) || platform.shown.size() != 1)
                return 1;
            const QString text = platform.shown[0].text;
            if (!text.endsWith(QString(advice).replace("%1", directory))) {
                qWarning("%s", qPrintable(text));
                return 2;
            }
            return 0;
        };
        // Root reads any file, so the unreadable book is met as an ordinary user meets it.
        if (kind == "unreadable") {
            QVERIFY(QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadOther | QFile::ExeOther));
            QCOMPARE(runAsUnprivileged(start), 0);
            QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
        } else {
            QCOMPARE(start(), 0);
        }
    }
};

QTEST_MAIN(TestStartupRefusals)
#include "test_startup_refusals.moc"
