// Two copies of the program saving the same book take turns: the second copy's check sees
// the first copy's book, so one save succeeds and the other asks, and no book is lost
// without a word. A copy that cannot have its turn within the wait saves nothing and says so.

#include "BookFixture.h"
#include "ChildProcess.h"
#include "FaultySystemCalls.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <thread>

namespace {

const QByteArray OldBook = bookFileBytes({{"Old", "", "", "555"}});

QByteArray bookOfCopy(int copy)
{
    return bookFileBytes({{"Copy " + QByteArray::number(copy), "", "", "1"}});
}

// Changes a loaded book of one entry into the book of this copy.
void changeInto(PhoneBookStore &book, int copy)
{
    book.AppendEntry({QStringLiteral("Copy %1").arg(copy), "", "", "1"});
    book.RemoveEntryAt(0);
    book.BookChanged = true;
}

// How a copy's save ended, as its exit code.
enum SaveEnd { Saved = 0, Asked = 1, Failed = 2, NotLoaded = 3, NoStart = 4 };

int saveEnd(const BookFileResult &result)
{
    if (result.ok())
        return Saved;
    return result.outcome == BookFileOutcome::ChangedOnDisk ? Asked : Failed;
}

// Reads one byte from the pipe; false when it is closed.
bool waitFor(int pipe)
{
    char signal = 0;
    return ::read(pipe, &signal, 1) == 1;
}

} // namespace

class TestBookFileTwoCopies : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_; // a new one for each test

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        writeBookFile(dir_->path(), OldBook);
    }

    void aSecondCopyWaitsForTheFirstsTurnAndThenAsks()
    {
        // The first copy stops inside its turn, between its check and its rename, long
        // enough for the second copy to come to the same point.
        int ready[2];
        int go[2];
        QCOMPARE(pipe(ready), 0);
        QCOMPARE(pipe(go), 0);
        const QString directory = dir_->path();
        PhoneBookStore second;
        QVERIFY(LoadBook(second, directory).ok());
        const pid_t first = startChild([&] {
            ::close(ready[0]);
            ::close(go[1]);
            PhoneBookStore book;
            if (!LoadBook(book, directory).ok())
                return int(NotLoaded);
            changeInto(book, 1);
            FaultySystemCalls system;
            bool renaming = false; // the first rename: the book replaced gets its second name
            system.before = [&](SaveStep step) {
                if (step == SaveStep::Rename && !std::exchange(renaming, true)
                    && (::write(ready[1], "r", 1) != 1 || !waitFor(go[0])))
                    _exit(NoStart);
            };
            return saveEnd(SaveBook(book, directory));
        });
        ::close(ready[1]);
        ::close(go[0]);
        QVERIFY(waitFor(ready[0]));

        changeInto(second, 2);
        BookFileResult result;
        {
            // The first copy goes on once this one has found the folder's lock taken.
            FaultySystemCalls system;
            int attempts = 0;
            system.before = [&](SaveStep step) {
                if (step == SaveStep::LockDirectory && ++attempts == 2)
                    (void)!::write(go[1], "g", 1);
            };
            result = SaveBook(second, directory);
        }
        QCOMPARE(waitForChild(first), int(Saved));
        ::close(ready[0]);
        ::close(go[1]);

        QCOMPARE(result.outcome, BookFileOutcome::ChangedOnDisk);
        QVERIFY(second.BookChanged);
        QCOMPARE(readBookFile(directory), bookOfCopy(1));
        QCOMPARE(namesInFolder(directory), bookAndPrevious());
        // Once the user agrees, this copy's book replaces the first one's.
        QVERIFY(SaveBook(second, directory, result.onDisk).ok());
        QCOMPARE(readBookFile(directory), bookOfCopy(2));
    }

    void twoCopiesSavingAtOnceNeverLoseABookUnasked()
    {
        // Both copies load the book, then save their changes with starts spread over
        // -18 to +18 ms of each other. TAVORINE_RACE_TRIALS sets how many times, and
        // TAVORINE_RACE_SEED the random start offsets' starting value: a fixed one unless it is given, so
        // that every run of the suite races alike; "random" draws a new one. That value is
        // printed either way, so that a failing run can be run again.
        constexpr quint32 FixedStart = 20021;
        const int trials = qEnvironmentVariableIntValue("TAVORINE_RACE_TRIALS") > 0
                               ? qEnvironmentVariableIntValue("TAVORINE_RACE_TRIALS")
                               : 40;
        const QString startAsked = qEnvironmentVariable("TAVORINE_RACE_SEED");
        bool startGiven = false;
        const quint32 givenStart = startAsked.toUInt(&startGiven);
        const quint32 startingValue = startAsked == QLatin1String("random") ? QRandomGenerator::global()->generate()
                             : startGiven                       ? givenStart
                                                               : FixedStart;
        qInfo("the start offsets' starting value: TAVORINE_RACE_SEED=%u", startingValue);
        QRandomGenerator startOffsets(startingValue);
        const QString directory = dir_->path();
        int silentLosses = 0;
        int asked = 0;
        for (int trial = 0; trial < trials; ++trial) {
            writeBookFile(directory, OldBook);
            const int spreadMicroseconds = startOffsets.bounded(-18000, 18001);
            int loaded[2];
            int start[2];
            QCOMPARE(pipe(loaded), 0);
            QCOMPARE(pipe(start), 0);
            pid_t copies[2];
            for (int copy = 0; copy < 2; ++copy) {
                const int delay = copy == 0 ? std::max(0, spreadMicroseconds) : std::max(0, -spreadMicroseconds);
                copies[copy] = startChild([&, copy, delay] {
                    ::close(loaded[0]);
                    ::close(start[1]);
                    PhoneBookStore book;
                    if (!LoadBook(book, directory).ok())
                        return int(NotLoaded);
                    changeInto(book, copy + 1);
                    if (::write(loaded[1], "l", 1) != 1 || !waitFor(start[0]))
                        return int(NoStart);
                    std::this_thread::sleep_for(std::chrono::microseconds(delay));
                    return saveEnd(SaveBook(book, directory));
                });
            }
            ::close(loaded[1]);
            ::close(start[0]);
            QVERIFY(waitFor(loaded[0]) && waitFor(loaded[0]));
            QCOMPARE(::write(start[1], "ss", 2), 2);
            const int ends[2] = {waitForChild(copies[0]), waitForChild(copies[1])};
            ::close(loaded[0]);
            ::close(start[1]);

            if (ends[0] == Saved && ends[1] == Saved)
                ++silentLosses;
            else
                QVERIFY2((ends[0] == Saved && ends[1] == Asked) || (ends[0] == Asked && ends[1] == Saved),
                         qPrintable(QStringLiteral("trial %1: the copies ended %2 and %3").arg(trial).arg(ends[0]).arg(ends[1])));
            if (ends[0] == Asked || ends[1] == Asked)
                ++asked;
            QCOMPARE(readBookFile(directory), bookOfCopy(ends[0] == Saved ? 1 : 2));
            QCOMPARE(namesInFolder(directory), bookAndPrevious());
        }
        qInfo("%d trials: %d silent losses, %d saves asked", trials, silentLosses, asked);
        QCOMPARE(silentLosses, 0);
    }

    void aCopyThatCannotHaveItsTurnSavesNothingAndSaysSo()
    {
        // Another copy holds the folder's lock for longer than the wait.
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        changeInto(book, 1);
        const int folder = ::open(QFile::encodeName(dir_->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folder >= 0);
        QCOMPARE(::flock(folder, LOCK_EX), 0);
        BookFileResult result;
        {
            // The wait runs on a clock of the test's, which each of its pauses moves on.
            FaultySystemCalls system;
            system.steadyClock = 0;
            result = SaveBook(book, dir_->path());
            QCOMPARE(*system.steadyClock, qint64(DurableFile::LockWaitSeconds) * 1000000000);
        }
        ::close(folder);

        QCOMPARE(result.outcome, BookFileOutcome::NotSaved);
        QCOMPARE(result.error, QStringLiteral("The phone book could not be saved to \"%1\": another copy of Tavorine "
                                              "has been saving it for more than 5 seconds. Nothing has been written; "
                                              "save again in a moment.")
                                   .arg(bookPath(dir_->path())));
        QVERIFY(book.BookChanged);
        QCOMPARE(readBookFile(dir_->path()), OldBook);
        QCOMPARE(namesInFolder(dir_->path()), QStringList{BookFileName});
        QVERIFY(SaveBook(book, dir_->path()).ok());
    }
};

QTEST_GUILESS_MAIN(TestBookFileTwoCopies)
#include "test_book_file_two_copies.moc"
