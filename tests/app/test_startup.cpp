/*
 * Starts the main window over a book already on disk. A book that cannot be read gives exactly one
 * message with only an Ok button, leaves no window showing, and keeps the file byte for byte; a
 * good book opens the window and lists its entries.
 */
#include "MainWindowFixture.h"

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void anUnreadableBookIsReportedAndLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The date header is kept, the two bytes after it become tag 5, and the rest of a valid
        // one-entry book follows.
        QTest::newRow("unknown tag") << QByteArray("-09/22/00-\x05\x00", 12) + bookFileBytes({entry("A")}).mid(12);
        QTest::newRow("negative count") << QByteArray("-09/22/00-\x02\x00\x00\x80", 14);
    }
    void anUnreadableBookIsReportedAndLeftAlone()
    {
        QFETCH(QByteArray, bytes);
        FakePlatform platform;
        writeBookFile(platform.directory.path(), bytes);
        PhoneBookStore book;
        QCOMPARE(OpenMainWindow(book, platform), nullptr);
        QCOMPARE(platform.shown.size(), 1);
        QVERIFY(platform.shown[0].text.contains("is not a phone book this program can read"));
        QCOMPARE(platform.shown[0].buttons, MessageButtons::Ok);
        // Windows queued for deletion are removed first, so the checks below see only those still
        // alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(QApplication::topLevelWidgets().isEmpty() || !QApplication::activeWindow());
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY(!window->isVisible());
        QCOMPARE(readBookFile(platform.directory.path()), bytes);
    }

    void aGoodBookOpensTheMainWindow()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        QVERIFY(app.window->isVisible());
        QCOMPARE(app.listedNames(), QStringList{"A"});
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
