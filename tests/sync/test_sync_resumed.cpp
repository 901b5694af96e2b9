// A sync killed after some of its requests were carried out, before it wrote down that they
// were: its state on disk is the one written before it sent anything. The next sync takes
// up the work where it stopped, and pairs what the stopped one left half done as that one
// meant it: the conflict's copy that it added to the book, whose card it may have sent, is
// taken neither for the edit of an entry that the user removed nor for that of another
// entry of the same name whose change is still to be sent.

#include "SyncSides.h"

#include <QtTest>

using Work = std::function<void(SyncSides &)>;
Q_DECLARE_METATYPE(Work)

namespace {

// The phone rewrites the card of the contact with this summary ("Name|numbers").
Work phoneChanges(const QString &summary, const QString &number)
{
    return [=](SyncSides &sides) {
        for (auto it = sides.server.cards.begin(); it != sides.server.cards.end(); ++it) {
            QString problem;
            bool exact = true;
            const auto entry = EntryOfCard(it->bytes, &problem, &exact);
            if (entry && summaryOf(*entry) == summary) {
                sides.server.store(it.key(), phoneCard(UidOfCard(it->bytes), entry->Name, number));
                return;
            }
        }
        qFatal("no card of %s", qPrintable(summary));
    };
}

Work bookChanges(int index, const PhoneEntry &entry)
{
    return [=](SyncSides &sides) { sides.disk[size_t(index)] = entry; };
}

Work bookRemoves(int index)
{
    return [=](SyncSides &sides) { sides.disk.erase(sides.disk.begin() + index); };
}

Work both(const QList<Work> &work)
{
    return [=](SyncSides &sides) {
        for (const Work &step : work)
            step(sides);
    };
}

} // namespace

class TestSyncResumed : public QObject
{
    Q_OBJECT

private slots:
    void killedAfterWrites_data()
    {
        QTest::addColumn<QStringList>("names"); // the book's entries, synced: "Name|number"
        QTest::addColumn<Work>("work");
        QTest::addColumn<int>("writesDone");
        QTest::addColumn<QStringList>("expected");
        // Each has one entry changed on both sides: the conflict's copy of the address book's
        // version goes to the end of the book, and its card is sent first; then the book's
        // version; the other entry's change or removal last.
        struct Case
        {
            const char *name;
            QStringList names;
            Work work;
            QStringList expected;
        };
        const std::vector<Case> cases = {
            {"the last removed, where the copy goes", {"Ann|111", "Bob|222", "Cat|333"},
             both({bookRemoves(2), bookChanges(1, person("Bob", "888")), phoneChanges("Bob|222", "999")}),
             {"Ann|111", "Bob|888", "Bob|999"}},
            {"another of the same name removed", {"Bob|111", "Bob|222", "Bob|333"},
             both({bookRemoves(1), bookChanges(0, person("Bob", "888")), phoneChanges("Bob|111", "999")}),
             {"Bob|333", "Bob|888", "Bob|999"}},
            {"another of the same name edited whole", {"Bob|111", "Bob|222", "Bob|333"},
             both({bookChanges(2, person("Dan", "444")), bookChanges(0, person("Bob", "888")), phoneChanges("Bob|111", "999")}),
             {"Bob|222", "Bob|888", "Bob|999", "Dan|444"}},
        };
        for (const Case &c : cases) {
            for (int writes = 0; writes < 3; ++writes)
                QTest::addRow("%s, killed after %d writes", c.name, writes) << c.names << c.work << writes << c.expected;
        }
    }

    void killedAfterWrites()
    {
        QFETCH(QStringList, names);
        QFETCH(Work, work);
        QFETCH(int, writesDone);
        QFETCH(QStringList, expected);
        std::vector<PhoneEntry> entries;
        for (const QString &name : names)
            entries.push_back(person(name.section('|', 0, 0), name.section('|', 1)));
        SyncSides sides(entries);
        QVERIFY(sides.sync().ok());
        work(sides);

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
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(sides.serverSummary(), expected);
        const SyncReport again = sides.sync();
        QVERIFY(!again.inBook.any() && !again.onServer.any() && again.conflicts == 0);
    }
};

QTEST_GUILESS_MAIN(TestSyncResumed)
#include "test_sync_resumed.moc"
