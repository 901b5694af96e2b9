// The wait for a file to be left alone, on a clock that the test keeps: it ends as soon as
// the clock has passed the file's last change by the quiet time, or when the file changes,
// and gives up on a file that is written all the time; no test waits it out.

#include "platform/QuietIdentity_p.h"

#include <QtTest>

#include <vector>

namespace {

constexpr qint64 Millisecond = 1000000;

// A file and the clock that stamps it, both moved on only by the wait's own pauses.
struct FakeFile
{
    qint64 clock = 0;
    FileIdentity identity;
    qint64 changeAt = -1; // when another program writes the file, if it does
    qint64 paused = 0;

    FileIdentity look()
    {
        if (changeAt >= 0 && clock >= changeAt) {
            identity.size += 1;
            identity.modifiedNanoseconds = clock;
            changeAt = -1;
        }
        return identity;
    }
    void pause(qint64 nanoseconds)
    {
        QVERIFY(nanoseconds > 0);
        clock += nanoseconds;
        paused += nanoseconds;
    }
};

FileIdentity fileWrittenAt(qint64 modified)
{
    FileIdentity identity;
    identity.exists = true;
    identity.volume = 1;
    identity.fileIndex = 2;
    identity.size = 100;
    identity.modifiedNanoseconds = modified;
    return identity;
}

} // namespace

class TestQuietIdentity : public QObject
{
    Q_OBJECT

private slots:
    void theWaitEndsAsTheFileAndTheClockSay_data()
    {
        QTest::addColumn<int>("quietMilliseconds");
        QTest::addColumn<qint64>("writtenAgo"); // how long before the wait the file was last written
        QTest::addColumn<bool>("exists");
        QTest::addColumn<qint64>("changeAfter"); // when the file is written during the wait, or -1
        QTest::addColumn<bool>("identified");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<qint64>("leastPause");
        QTest::addColumn<qint64>("mostPause");

        const qint64 ms = Millisecond;
        QTest::newRow("written long ago: at once") << 1000 << 5000 * ms << true << qint64(-1) << true << false
                                                   << qint64(0) << qint64(0);
        QTest::newRow("written just now: until the quiet time has passed")
            << 1000 << qint64(0) << true << qint64(-1) << true << false << 1000 * ms << 1010 * ms;
        QTest::newRow("written half the quiet time ago: the other half")
            << 1000 << 500 * ms << true << qint64(-1) << true << false << 500 * ms << 510 * ms;
        QTest::newRow("no quiet time, written in this tick: until the next tick")
            << 0 << qint64(0) << true << qint64(-1) << true << false << 1 * ms << 1 * ms;
        QTest::newRow("no quiet time, written before this tick: at once")
            << 0 << 1 * ms << true << qint64(-1) << true << false << qint64(0) << qint64(0);
        QTest::newRow("no file: at once") << 1000 << qint64(0) << false << qint64(-1) << true << false
                                          << qint64(0) << qint64(0);
        QTest::newRow("written again during the wait: the change, at once")
            << 1000 << qint64(0) << true << 300 * ms << true << true << 300 * ms << 310 * ms;
        // A clock set back leaves the file stamped ahead of it; so does a writer that keeps
        // writing in the clock's newest tick.
        QTest::newRow("stamped ahead of the clock: nothing, a little after the quiet time")
            << 1000 << -5000 * ms << true << qint64(-1) << false << false << 1050 * ms << 1050 * ms;
    }
    void theWaitEndsAsTheFileAndTheClockSay()
    {
        QFETCH(int, quietMilliseconds);
        QFETCH(qint64, writtenAgo);
        QFETCH(bool, exists);
        QFETCH(qint64, changeAfter);
        QFETCH(bool, identified);
        QFETCH(bool, changed);
        QFETCH(qint64, leastPause);
        QFETCH(qint64, mostPause);

        FakeFile file;
        file.clock = 1000000 * Millisecond;
        file.identity = exists ? fileWrittenAt(file.clock - writtenAgo) : FileIdentity{};
        file.changeAt = changeAfter < 0 ? -1 : file.clock + changeAfter;
        const FileIdentity before = file.identity;

        const std::optional<FileIdentity> identity = QuietIdentity(
            [&file] { return file.look(); }, [&file] { return file.clock; }, quietMilliseconds,
            [&file](qint64 nanoseconds) { file.pause(nanoseconds); });

        QCOMPARE(identity.has_value(), identified);
        if (identity)
            QCOMPARE(*identity != before, changed);
        QVERIFY2(file.paused >= leastPause && file.paused <= mostPause,
                 qPrintable(QStringLiteral("paused %1 ns").arg(file.paused)));
    }
};

QTEST_APPLESS_MAIN(TestQuietIdentity)
#include "test_quiet_identity.moc"
