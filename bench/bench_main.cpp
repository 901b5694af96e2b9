// Measures the operations whose cost grows with the book against the natural limit of each,
// on a full book, and prints each as a ratio. Run by scripts/bench.sh; not part of the tests.

#include "SampleBook.h"

#include "app/Startup.h"
#include "book/BookFile.h"
#include "book/PhoneBookStore.h"
#include "platform/Platform.h"
#include "ui/main/NameList.h"
#include "ui/main/frmPhone.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <ctime>
#include <unistd.h>

namespace {

class BenchPlatform : public Platform
{
public:
    explicit BenchPlatform(QString directory) : directory_(std::move(directory)) {}
    QString ProgramDirectory() const override { return directory_; }
    MessageAnswer ShowMessage(QWidget *, const QString &text, const QString &, MessageButtons) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return MessageAnswer::Cancel;
    }

private:
    QString directory_;
};

// The best of several runs, in milliseconds: the least disturbed by the rest of the machine.
double bestOf(int runs, const std::function<void()> &setUp, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        setUp();
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

bool report(const char *what, double measured, const char *limitName, double limit, double allowedRatio)
{
    const double ratio = measured / limit;
    const bool within = ratio <= allowedRatio;
    std::printf("%-16s %10.2f ms   %-36s %10.2f ms   ratio %5.2f (limit %.1f)  %s\n", what, measured, limitName,
                limit, ratio, allowedRatio, within ? "ok" : "OVER LIMIT");
    return within;
}

long peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The program's start in a process of its own, as app/main.cpp does it. Prints the time from
// the moment the parent started the process to the main window shown, and the peak memory.
int startOnce(const QString &directory, qint64 startedAt, int argc, char *argv[])
{
    QApplication app(argc, argv);
    BenchPlatform platform(directory);
    PhoneBookStore book;
    frmPhone *window = OpenMainWindow(book, platform);
    if (!window || !QTest::qWaitForWindowExposed(window))
        return 1;
    std::printf("shown_ms %f\npeak_kib %ld\n", (monotonicNanoseconds() - startedAt) / 1e6, peakMemoryKiB());
    std::fflush(stdout);
    _exit(0); // the run's end is not part of the start
}

struct StartMeasure
{
    double milliseconds;
    long peakKiB;
};

StartMeasure measureStart(const QString &directory)
{
    StartMeasure best{1e300, 0};
    for (int i = 0; i < 5; ++i) {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--start"), directory, QString::number(monotonicNanoseconds())});
        process.waitForFinished(60000);
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        best.milliseconds = std::min(best.milliseconds, lines.value(0).mid(9).toDouble());
        best.peakKiB = lines.value(1).mid(9).toLong();
    }
    return best;
}

QByteArray readPlain(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    QByteArray bytes(QFileInfo(path).size(), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got <= 0)
            break;
        done += got;
    }
    ::close(fd);
    return bytes;
}

void writePlain(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::perror("write");
    ::fdatasync(fd);
    ::close(fd);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && QByteArray(argv[1]) == "--start")
        return startOnce(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong(), argc, argv);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir full;
    QTemporaryDir empty;
    const PhoneBookStore sample = MakeSampleBook(MaxEntries);
    bool allWithin = true;

    // Sort: the exchange sort's order against a plain stable sort of the same names.
    QStringList names;
    for (const PhoneEntry &entry : sample.Entries)
        names.append(entry.Name);
    PhoneBookStore sorting;
    const double sort = bestOf(5, [&] { sorting = sample; }, [&] { sorting.SortByName(); });
    QStringList plainNames;
    const double stableSort = bestOf(
        5, [&] { plainNames = names; },
        [&] {
            std::stable_sort(plainNames.begin(), plainNames.end(),
                             [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
        });
    allWithin &= report("SortByName", sort, "std::stable_sort of the names", stableSort, 3.0);

    // Save and load against writing and reading the same bytes with plain file calls.
    PhoneBookStore saving = sample;
    const double save = bestOf(5, [] {}, [&] {
        if (!SaveBook(saving, full.path()).ok())
            std::abort();
    });
    const QString bookFile = QDir(full.path()).filePath(BookFileName);
    const QByteArray bytes = readPlain(bookFile);
    const QString plainFile = QDir(full.path()).filePath(QStringLiteral("plain.dat"));
    const double plainWrite = bestOf(5, [] {}, [&] { writePlain(plainFile, bytes); });
    allWithin &= report("SaveBook", save, "write and flush with plain calls", plainWrite, 3.0);

    std::unique_ptr<PhoneBookStore> loading;
    const double load = bestOf(5, [&] { loading = std::make_unique<PhoneBookStore>(); },
                               [&] { LoadBook(*loading, full.path()); });
    const double plainRead = bestOf(5, [] {}, [&] { readPlain(bookFile); });
    allWithin &= report("LoadBook", load, "read with plain calls", plainRead, 3.0);
    QFile::remove(plainFile);

    // The list refill on the main window against a bare list given the names in one call.
    BenchPlatform platform(full.path());
    PhoneBookStore shown;
    frmPhone *window = OpenMainWindow(shown, platform);
    const double refill = bestOf(5, [] {}, [&] { window->RefillNameList(); });
    std::unique_ptr<QListWidget> bare;
    const double bareList = bestOf(
        5, [&] { bare = std::make_unique<QListWidget>(); }, [&] { bare->addItems(names); });
    allWithin &= report("RefillNameList", refill, "names added to a bare list at once", bareList, 2.0);

    // Commands on a full book, for the record: they stay proportional to its size.
    const double remove = bestOf(1, [] {}, [&] {
        shown.RemoveEntryAt(0);
        window->RefillNameList();
        window->lstNames->setCurrentRow(0);
    });
    std::printf("%-16s %10.2f ms   (remove the first entry, refill, select)\n", "Delete", remove);
    const double append = bestOf(1, [] {}, [&] {
        shown.AppendEntry();
        window->lstNames->addItem(QStringLiteral("new"));
        window->lstNames->setCurrentRow(shown.LastIndexValue());
    });
    std::printf("%-16s %10.2f ms   (append, list and select a new entry)\n", "Editor Save", append);
    shown.BookChanged = false;
    delete window;

    // The whole start, in a process of its own, full book against an empty one.
    const StartMeasure fullStart = measureStart(full.path());
    const StartMeasure emptyStart = measureStart(empty.path());
    allWithin &= report("Start-up", fullStart.milliseconds, "start-up on an empty book", emptyStart.milliseconds, 1.5);

    const double fileKiB = bytes.size() / 1024.0;
    const double memoryLimit = emptyStart.peakKiB + 4 * fileKiB;
    const bool memoryWithin = fullStart.peakKiB <= memoryLimit;
    std::printf("%-16s %10ld KiB  empty program %ld KiB + 4 x file (%.0f KiB) = %.0f KiB  %s\n", "Peak memory",
                fullStart.peakKiB, emptyStart.peakKiB, fileKiB, memoryLimit, memoryWithin ? "ok" : "OVER LIMIT");
    allWithin &= memoryWithin;
    return allWithin ? 0 : 1;
}
