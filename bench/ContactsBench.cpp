/*
 * Benchmarks the export and import of contacts on a near-full sample book, each timed against a
 * baseline with bestOfPair and judged by report, and compares the import with two external vCard
 * parsers. Peak memory is measured by starting this same program again with --export-peak or
 * --import-peak; MeasureExportPeak and MeasureImportPeak print the KiB growth that peakOfProcess
 * reads back. The import checks read the vCard file that the export loop wrote, so that loop must
 * run first. Every check is folded into allWithin, so one missed target makes BenchContacts return
 * false.
 */
#include "ContactsBench.h"

#include "Measure.h"
#include "SampleBook.h"

#include "book/BookFile.h"
#include "book/BookFormat.h"
#include "contacts/ContactExchange.h"
#include "book/PhoneBookStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Parsing empty bytes yields a fresh book, as a new file would; the problem text is discarded.
PhoneBookStore freshBook()
{
    PhoneBookStore book;
    QString problem;
    ParseBook(QByteArray(), book, &problem);
    return book;
}

// One export format: its printed row name, the word that selects it for --export-peak, the format
// given to ExportContacts, and its file name in the bench folder.
struct Format
{
    const char *name;
    const char *argument; // of --export-peak
    ExchangeFormat format;
    const char *fileName;
};
// MeasureExportPeak matches its FORMAT argument against the argument field, and BenchContacts runs
// every row in this order.
const Format Formats[] = {{"vCard export", "vcard", ExchangeFormat::VCard, "contacts.vcf"},
                          {"Google CSV", "google", ExchangeFormat::GoogleCsv, "google.csv"},
                          {"Outlook CSV", "outlook", ExchangeFormat::OutlookCsv, "outlook.csv"}};

// A failed open or a short write ends the bench through qFatal, since the later rows read this
// file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// What a reader of lines cannot do without: the file read whole and cut at its line ends.
qsizetype readLines(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    // The count of pieces is one more than the newlines: "a\nb\n" gives 3. Only the work matters,
    // as this is timeImport's baseline.
    return bytes.split('\n').size();
}

// The seconds another program's parse of the file took, as it prints them first on its
// output, or a negative number when it could not run.
double otherProgramSeconds(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Ten minutes are allowed; a start failure, timeout, crash or nonzero exit gives -1.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    // The first space-separated word is the seconds: output "0.42 1000" gives 0.42.
    return process.readAllStandardOutput().split(' ').first().toDouble();
}

double vobjectSeconds(const QString &path)
{
    // Times only vobject.readComponents over text already read, and prints the seconds then the
    // card count, the form otherProgramSeconds reads.
    return otherProgramSeconds(QStringLiteral("/usr/bin/python3"),
                               {QStringLiteral("-c"),
                                QStringLiteral("import sys, time, vobject\n"
                                               "text = open(sys.argv[1], encoding='utf-8').read()\n"
                                               "start = time.perf_counter()\n"
                                               "cards = sum(1 for _ in vobject.readComponents(text))\n"
                                               "print(time.perf_counter() - start, cards)\n"),
                                path});
}

// ez-vcard (Debian's libez-vcard-java, with the vinnie it reads through, which its package
// does not pull in) in a warm JVM: the best of three parses, the first of which compiles
// its code.
double ezVcardSeconds(const QString &path)
{
    // The Java source file is run directly with both jars on the class path; the trailing "3" is
    // the parse count it is given.
    return otherProgramSeconds(QStringLiteral("java"),
                               {QStringLiteral("-cp"), QStringLiteral("/usr/share/java/ez-vcard.jar:/usr/share/java/vinnie.jar"),
                                QStringLiteral(TAVORINE_BENCH_DIR "/EzVcardParse.java"), path, QStringLiteral("3")});
}

bool compareWithOtherProgram(const char *name, double seconds, double importMs)
{
    // A nonpositive time, including -1 from a failed run, skips the comparison and counts as a
    // missed target.
    if (seconds <= 0) {
        std::printf("%-16s %s is not installed or failed: no comparison\n", "", name);
        return false;
    }
    // The ratio is the other parser's time over ours: 200 ms against an 8 ms import gives 25,
    // which meets the target of 20.
    const double times = seconds * 1000 / importMs;
    std::printf("%-16s %9.2f ms   %s's parse of the same file: Tavorine's import %.1f times faster (at least 20)  %s\n",
                "", seconds * 1000, name, times, times >= 20 ? "ok" : "UNDER TARGET");
    return times >= 20;
}

// The growth of peak memory of a measure run in a process of its own, in KiB.
long peakOfProcess(const QString &program, const QStringList &arguments)
{
    QProcess peak;
    peak.start(program, arguments);
    peak.waitForFinished(600000);
    // Exit code 0 means the output's one number is the KiB growth; anything else gives -1, which
    // reportMemory fails.
    return peak.exitCode() == 0 ? peak.readAllStandardOutput().trimmed().toLong() : -1;
}

bool reportMemory(const char *what, long peakKiB, double limitKiB, const char *limitName)
{
    // A -1 from a failed measure fails the check; 300 KiB against a limit of 250 prints ratio 1.20
    // and OVER LIMIT.
    const bool within = peakKiB >= 0 && peakKiB <= limitKiB;
    std::printf("%-16s %9ld KiB  %s: %.0f KiB  ratio %.2f  %s\n", what, peakKiB, limitName, limitKiB, peakKiB / limitKiB,
                within ? "ok" : "OVER LIMIT");
    return within;
}

Pair timeImport(const QString &file, int expectedEntries, int expectedBlank)
{
    // Best of five imports into a fresh book, each planned and applied, against reading the same
    // file into lines. Each run checks the planned entry and blank counts, so a wrong parse cannot
    // pass as fast.
    return bestOfPair(5, [] {}, [&] {
        PhoneBookStore into = freshBook();
        const ImportPlan plan = PlanImport(file, into);
        if (!plan.error.isEmpty() || int(plan.entries.size()) != expectedEntries || plan.blank != expectedBlank)
            qFatal("the import of %s planned %d entries, %d blank: %s", qPrintable(file), int(plan.entries.size()),
                   plan.blank, qPrintable(plan.error));
        ApplyImport(into, plan);
    }, [] {}, [&] { readLines(file); });
}

} // namespace

int MeasureImportPeak(const QString &file)
{
    // The baseline is taken after the fresh book exists, so the printed growth covers planning and
    // applying only; a planning error prints it and returns 1.
    PhoneBookStore book = freshBook();
    const long before = peakMemoryKiB();
    const ImportPlan plan = PlanImport(file, book);
    if (!plan.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(plan.error));
        return 1;
    }
    ApplyImport(book, plan);
    std::printf("%ld\n", peakMemoryKiB() - before);
    return 0;
}

// Only the row whose argument equals FORMAT is run. An unknown format, a failed load or a failed
// write returns 1. The baseline follows the load, so the figure leaves out the loaded book.
int MeasureExportPeak(const QString &folder, const QString &format)
{
    PhoneBookStore book;
    if (!LoadBook(book, folder).ok())
        return 1;
    const long before = peakMemoryKiB();
    for (const Format &each : Formats) {
        if (format != QLatin1String(each.argument))
            continue;
        const ExportedContacts exported = ExportContacts(book, each.format);
        if (!WriteExportFile(QDir(folder).filePath(QStringLiteral("peak.out")), exported.bytes).isEmpty())
            return 1;
        std::printf("%ld\n", peakMemoryKiB() - before);
        return 0;
    }
    return 1;
}

bool BenchContacts(const QString &program)
{
    // One entry fewer than a full book, so that all of it fits beside a fresh book's blank entry.
    QTemporaryDir folder;
    // The sample bytes are written as the book file and then loaded back, so the book exported is
    // one read as the program reads it.
    writeFile(QDir(folder.path()).filePath(BookFileName), MakeSampleBookFile(MaxEntries - 1));
    PhoneBookStore book;
    LoadBook(book, folder.path());
    bool allWithin = true;

    // Each export against a durable write of the bytes it makes, and its memory against them.
    QString vCardFile;
    // Each format's bytes are made once beforehand. The timed run exports and writes, the baseline
    // writes those same bytes, and the ratio may be at most 3.
    for (const Format &each : Formats) {
        const QString file = QDir(folder.path()).filePath(QString::fromLatin1(each.fileName));
        const QByteArray bytes = ExportContacts(book, each.format).bytes;
        allWithin &= report(each.name,
                            bestOfPair(5, [] {}, [&] {
                                const ExportedContacts exported = ExportContacts(book, each.format);
                                if (!WriteExportFile(file, exported.bytes).isEmpty())
                                    std::abort();
                            }, [] {}, [&] {
                                if (!WriteExportFile(file, bytes).isEmpty())
                                    std::abort();
                            }),
                            "durable write of the same bytes", 3.0);
        // The export's peak growth may be at most twice its output: 1000 KiB of output allows 2000
        // KiB.
        const double outputKiB = bytes.size() / 1024.0;
        std::printf("%-16s %d entries, %lld bytes\n", "", book.EntryCount(), qlonglong(bytes.size()));
        allWithin &= reportMemory("  its memory",
                                  peakOfProcess(program, {QStringLiteral("--export-peak"), folder.path(),
                                                          QString::fromLatin1(each.argument)}),
                                  2 * outputKiB, "over the loaded book; limit 2 x output");
        if (each.format == ExchangeFormat::VCard)
            vCardFile = file;
    }

    // The import must plan as many entries as the loaded book holds, with no blanks.
    const Pair import = timeImport(vCardFile, book.EntryCount(), 0);
    allWithin &= report("vCard import", import, "read the file whole, split into lines", 5.0);
    allWithin &= compareWithOtherProgram("python3-vobject", vobjectSeconds(vCardFile), import.measured);
    allWithin &= compareWithOtherProgram("ez-vcard", ezVcardSeconds(vCardFile), import.measured);
    // The import's peak growth may reach three times the vCard file's size.
    const double fileKiB = QFileInfo(vCardFile).size() / 1024.0;
    allWithin &= reportMemory("Import memory", peakOfProcess(program, {QStringLiteral("--import-peak"), vCardFile}),
                              3 * fileKiB, "importing the export; limit 3 x file");

    // Cards with nothing in them cost the reader the most for their bytes.
    constexpr int EmptyCards = 1000000;
    const QString emptyFile = QDir(folder.path()).filePath(QStringLiteral("empty.vcf"));
    // A million minimal cards, each only BEGIN, VERSION and END, must plan zero entries and a
    // million blanks, within five times the line-splitting baseline.
    writeFile(emptyFile, QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n").repeated(EmptyCards));
    allWithin &= report("Empty cards", timeImport(emptyFile, 0, EmptyCards), "read the file whole, split into lines",
                        5.0);
    return allWithin;
}
