// Measures the operations whose cost grows with the book against the natural limit of each,
// on a full book, and prints each as a ratio. Run by scripts/bench.sh; not part of the tests.

#include "ContactsBench.h"
#include "FindPrintBench.h"
#include "Measure.h"
#include "SampleBook.h"

#include "app/Startup.h"
#include "book/BookFile.h"
#include "book/PhoneBookStore.h"
#include "ui/Platform.h"
#include "ui/editor/frmNewName.h"
#include "ui/main/NameList.h"
#include "ui/main/frmPhone.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

class BenchPlatform : public Platform
{
public:
    explicit BenchPlatform(QString directory) : directory_(std::move(directory)) {}
    QString ProgramDirectory() const override { return directory_; }
    MessageAnswer ShowMessage(QWidget *, const QString &text, const QString &, MessageButtons buttons,
                              MessageDefault) override
    {
        if (buttons == MessageButtons::OkCancel) // Delete's "Are You Sure?"
            return MessageAnswer::Ok;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return MessageAnswer::Cancel;
    }

private:
    QString directory_;
};

void record(const char *what, double milliseconds, const char *how)
{
    std::printf("%-16s %9.2f ms   (%s)\n", what, milliseconds, how);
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
    const bool shown = window && QTest::qWaitForWindowExposed(window);
    // Work left for after the window shows counts too: the start ends when the last row has
    // its place. A book refused at start ends the start with its message instead.
    if (shown) {
        QCoreApplication::processEvents();
        if (!window->lstNames->visualRect(window->lstNames->model()->index(window->lstNames->count() - 1, 0)).isValid())
            return 1;
    }
    std::printf("shown_ms %f\npeak_kib %ld\n%s\n", (monotonicNanoseconds() - startedAt) / 1e6, peakMemoryKiB(),
                shown ? "window" : "message");
    std::fflush(stdout);
    _exit(0); // the run's end is not part of the start
}

struct StartMeasure
{
    double milliseconds = 1e300;
    long peakKiB = 0;
    bool window = false;
};

void startAndMeasure(const QString &directory, StartMeasure &best)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--start"), directory, QString::number(monotonicNanoseconds())});
    process.waitForFinished(60000);
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    const long peak = lines.value(1).mid(9).toLong();
    best.milliseconds = std::min(best.milliseconds, lines.value(0).mid(9).toDouble());
    best.peakKiB = best.peakKiB ? std::min(best.peakKiB, peak) : peak;
    best.window = lines.value(2) == "window";
}

// A book file of 2 GB whose records span it, most of it holes: each of the 32,767 entries has
// notes of 65,535 bytes.
void writeSpanningSparseBook(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the sparse book");
    constexpr qint64 RecordBytes = 2 + 4 + 2 + 2 + 65535 + 2;
    file.write(QByteArray("-09/22/00-\x02\x00", 12));
    file.write(QByteArray(1, char((MaxEntries - 1) & 0xFF)) + char((MaxEntries - 1) >> 8));
    for (qint64 entry = 0; entry < MaxEntries; ++entry) {
        file.seek(14 + entry * RecordBytes);
        file.write(QByteArray("\x04\x00Name\x00\x00\xFF\xFF", 10));
        file.seek(file.pos() + 65535);
        file.write(QByteArray(2, '\0'));
    }
}

QByteArray readPlain(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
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

// What a durable replacement cannot do without: a temporary file written and flushed to
// disk, renamed over the file, and the directory flushed.
void replacePlain(const QString &directory, const QByteArray &bytes)
{
    const QByteArray folder = QFile::encodeName(directory);
    const QByteArray temporary = folder + "/plain.tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::perror("write");
    ::fdatasync(fd);
    ::close(fd);
    ::rename(temporary.constData(), (folder + "/plain.dat").constData());
    const int directoryFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(directoryFd);
    ::close(directoryFd);
}

// Lays out a list's rows now, as asking where the last row lies does, rather than when the
// event loop next runs.
void layOutToLastRow(QListView *list)
{
    const QAbstractItemModel *rows = list->model();
    if (!list->visualRect(rows->index(rows->rowCount() - 1, 0)).isValid())
        qFatal("the list's last row has no place");
}

frmNewName *openEditor()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *editor = qobject_cast<frmNewName *>(widget); editor && editor->isVisible())
            return editor;
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && QByteArray(argv[1]) == "--start")
        return startOnce(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong(), argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--import-peak")
        return MeasureImportPeak(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && QByteArray(argv[1]) == "--export-peak")
        return MeasureExportPeak(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 3 && QByteArray(argv[1]) == "--pdf-peak")
        return MeasurePdfPeak(QByteArray(argv[2]).toInt());
    if (argc == 2 && QByteArray(argv[1]) == "--find-print") { // the rows of Find and the PDF alone
        QCoreApplication app(argc, argv);
        return BenchFindAndPrint(QCoreApplication::applicationFilePath()) ? 0 : 1;
    }
    if (argc == 2 && QByteArray(argv[1]) == "--contacts") { // the contacts' rows alone
        QCoreApplication app(argc, argv);
        return BenchContacts(QCoreApplication::applicationFilePath()) ? 0 : 1;
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir full;
    QTemporaryDir empty;
    const QString bookFile = QDir(full.path()).filePath(BookFileName);
    const QByteArray bytes = MakeSampleBookFile(MaxEntries);
    {
        QFile file(bookFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the sample book");
    }
    std::printf("A book of %d entries, %lld bytes.\n\n", MaxEntries, qlonglong(bytes.size()));
    bool allWithin = true;

    std::unique_ptr<PhoneBookStore> loading;
    allWithin &= report("LoadBook",
                        bestOfPair(9, [&] { loading = std::make_unique<PhoneBookStore>(); },
                                   [&] { LoadBook(*loading, full.path()); }, [] {}, [&] { readPlain(bookFile); }),
                        "read the same bytes with plain calls", 3.0);

    PhoneBookStore saving;
    LoadBook(saving, full.path());
    allWithin &= report("SaveBook",
                        bestOfPair(9, [] {}, [&] {
                            if (!SaveBook(saving, full.path()).ok())
                                std::abort();
                        }, [] {}, [&] { replacePlain(full.path(), bytes); }),
                        "temporary file, fdatasync, rename, sync folder", 1.5);
    // The check that the file still holds the bytes the book was read from: one read and one
    // compare of the book. With the user's word to replace the file there is no check, so the
    // two saves differ by the check alone.
    allWithin &= report("SaveBook with its check of the file's bytes",
                        bestOfPair(9, [] {}, [&] {
                            if (!SaveBook(saving, full.path()).ok())
                                std::abort();
                        }, [] {}, [&] {
                            if (!SaveBook(saving, full.path(), saving.BookFileIdentity).ok())
                                std::abort();
                        }),
                        "SaveBook without it (the user's word to replace)", 1.25);
    QFile::remove(QDir(full.path()).filePath(QStringLiteral("plain.dat")));

    // Sort: the exchange sort's order against a plain stable sort of the same names.
    PhoneBookStore sorting;
    LoadBook(sorting, full.path());
    QStringList names;
    for (int i = 0; i < sorting.EntryCount(); ++i)
        names.append(sorting.NameAt(i));
    QStringList plainNames;
    allWithin &= report("SortByName",
                        bestOfPair(5, [&] { LoadBook(sorting, full.path()); }, [&] { sorting.SortByName(); },
                                   [&] { plainNames = names; },
                                   [&] {
                                       std::stable_sort(plainNames.begin(), plainNames.end(),
                                                        [](const QString &a, const QString &b) {
                                                            return QString::compare(a, b) < 0;
                                                        });
                                   }),
                        "std::stable_sort of the names", 3.0);

    // The list refill as the window does it on a full book: the rows taken afresh from the
    // book and laid out, until the last row has its place. Refilling alone only marks the
    // layout as due; the window lays the rows out at once as it selects a row or shows.
    // Against the least a list of as many rows does: a bare list view, rows of one size too,
    // shown beside it, given the names already decoded and laid out the same way.
    BenchPlatform platform(full.path());
    PhoneBookStore shown;
    frmPhone *window = OpenMainWindow(shown, platform);
    QStringListModel bareRows;
    QListView bare;
    bare.setUniformItemSizes(true);
    bare.setModel(&bareRows);
    bare.resize(window->lstNames->size());
    bare.show();
    allWithin &= report("RefillNameList",
                        bestOfPair(9, [] {}, [&] {
                            window->RefillNameList();
                            layOutToLastRow(window->lstNames);
                        }, [] {}, [&] {
                            bareRows.setStringList(names);
                            layOutToLastRow(&bare);
                        }),
                        "a bare list view of the names, laid out", 2.0);
    bare.hide();

    // The commands on a full book, for the record.
    int row = 0;
    record("Show an entry", bestOf(20, [&] { row = row == 1 ? 2 : 1; }, [&] { window->lstNames->setCurrentRow(row); }),
           "select another name: its entry on the three pages");
    record("Delete", bestOf(5, [&] { window->lstNames->setCurrentRow(1); }, [&] { window->Delete(); }),
           "the whole command: remove, refill, select");
    frmNewName *editor = nullptr;
    record("Editor Save", bestOf(5, [&] {
               window->OpenEditor(QStringLiteral("Edit"));
               editor = openEditor();
           }, [&] { editor->Save(); }),
           "append the editor's entry, list and show it");
    record("Save", bestOf(5, [&] { shown.BookChanged = true; }, [&] { window->Save(); }),
           "the whole command, the book holding the editor's entries");
    record("Sort", bestOf(5, [&] {
               LoadBook(shown, full.path());
               window->RefillNameList();
               window->lstNames->setCurrentRow(0);
           }, [&] { window->Sort(); }),
           "the whole command on the book as loaded: sort, refill, select");
    shown.BookChanged = false;
    delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The whole start, in a process of its own, full book against an empty one, in turns.
    StartMeasure fullStart;
    StartMeasure emptyStart;
    for (int i = 0; i < 9; ++i) {
        startAndMeasure(full.path(), fullStart);
        startAndMeasure(empty.path(), emptyStart);
    }
    allWithin &= report("Start-up", {fullStart.milliseconds, emptyStart.milliseconds},
                        "start to main window shown, empty book", 1.2);

    const double fileKiB = bytes.size() / 1024.0;
    const long overEmpty = fullStart.peakKiB - emptyStart.peakKiB;
    const bool memoryWithin = overEmpty <= 2 * fileKiB;
    std::printf("%-16s %9ld KiB  over an empty book's %ld KiB; limit 2 x file (%.0f KiB) = %.0f KiB  ratio %.2f  %s\n",
                "Peak memory", overEmpty, emptyStart.peakKiB, fileKiB, 2 * fileKiB, overEmpty / fileKiB,
                memoryWithin ? "ok" : "OVER LIMIT");
    allWithin &= memoryWithin;

    // A file as large as a book can be made of few entries: the time to the window, or to
    // the message that refuses it, and the memory it takes. For the record.
    QTemporaryDir sparse;
    writeSpanningSparseBook(QDir(sparse.path()).filePath(BookFileName));
    StartMeasure sparseStart;
    startAndMeasure(sparse.path(), sparseStart);
    std::printf("%-16s %9.2f ms   to the %s; peak memory %ld KiB (a 2 GB sparse file whose records span it)\n",
                "Sparse 2 GB", sparseStart.milliseconds, sparseStart.window ? "window" : "message",
                sparseStart.peakKiB);

    std::printf("\n");
    allWithin &= BenchContacts(QCoreApplication::applicationFilePath());
    std::printf("\n");
    allWithin &= BenchFindAndPrint(QCoreApplication::applicationFilePath());
    return allWithin ? 0 : 1;
}
