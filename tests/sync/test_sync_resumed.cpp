// A sync killed after some of its requests were carried out, before it wrote down that they
// were: its state on disk is the one written before it sent anything. The next sync takes
// up the work where it stopped, and pairs what the stopped one left half done as that one
// meant it: an entry it added to the book, whose card it may have sent, is never taken for
// the edit of an entry that the user removed.

#include "SyncSides.h"

#include <QtTest>

class TestSyncResumed : public QObject
{
    Q_OBJECT

private slots:
    void killedAfterWrites_data()
    {
        QTest::addColumn<int>("writesDone");
        // Three writes: the conflict's copy, the book's version, the removal.
        for (int writes = 0; writes < 3; ++writes)
            QTest::addRow("killed after %d writes", writes) << writes;
    }

    // The book's last entry removed, and one changed on both sides: the conflict's copy of
    // the address book's version goes to the end of the book, where the removed one was.
    void killedAfterWrites()
    {
        QFETCH(int, writesDone);
        SyncSides sides({person("Ann", "111"), person("Bob", "222"), person("Cat", "333")});
        QVERIFY(sides.sync().ok());
        sides.disk.pop_back();
        sides.disk[1] = person("Bob", "888");
        const QString bob = sides.hrefOf("Bob");
        sides.server.store(bob, phoneCard(UidOfCard(sides.server.cards[bob].bytes), "Bob", "999"));

        // The write after those done fails unmade, and no save after it is made: a kill.
        sides.server.writes = 0;
        sides.server.failWrite = writesDone + 1;
        sides.server.beforeWrite = [&sides, writesDone](FakeAddressBook &server) {
            if (server.writes == writesDone)
                sides.stopAtStep = sides.steps + 1;
        };
        QVERIFY(!sides.sync().ok());
        sides.server.failWrite = -1;
        sides.server.beforeWrite = nullptr;
        sides.stopAtStep = -1;

        const SyncReport finished = sides.sync();
        QVERIFY2(finished.ok(), qPrintable(finished.error));
        const QStringList expected = {"Ann|111", "Bob|888", "Bob|999"};
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(sides.serverSummary(), expected);
        const SyncReport again = sides.sync();
        QVERIFY(!again.inBook.any() && !again.onServer.any() && again.conflicts == 0);
    }
};

QTEST_GUILESS_MAIN(TestSyncResumed)
#include "test_sync_resumed.moc"
