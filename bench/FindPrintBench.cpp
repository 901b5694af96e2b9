#include "FindPrintBench.h"

#include "Measure.h"
#include "SampleBook.h"

#include "book/BookFormat.h"
#include "book/BookSearch.h"
#include "book/PhoneBookStore.h"
#include "ui/print/PrintedBook.h"

#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// A full book in which only the last entry holds the needle, in its notes, and only the
// last entry holds the number.
const char Needle[] = "Wombat Quagga";
const char NeedleNumber[] = "98765 43210";

PhoneBookStore sampleBook(int entries, bool withNeedles)
{
    QVector<PhoneEntry> sample = MakeSampleEntries(entries);
    if (withNeedles) {
        sample.last().Notes += QStringLiteral("\r\n%1").arg(QLatin1String(Needle));
        sample.last().Phones += QStringLiteral("\r\nOffice: %1").arg(QLatin1String(NeedleNumber));
    }
    PhoneBookStore book;
    QString problem;
    PhoneBookStore made;
    ParseBook(QByteArray(), made, &problem);
    // The fresh book's blank entry goes once there is another, so that a full book fits.
    made.AppendEntry(sample.first());
    made.RemoveEntryAt(0);
    for (qsizetype i = 1; i < sample.size(); ++i)
        made.AppendEntry(sample[i]);
    // Loaded from its own bytes, as the program holds a book it has read.
    if (!ParseBook(*SerialiseBook(made, &problem), book, &problem))
        qFatal("the sample book does not parse");
    return book;
}

// The floor: the book's bytes scanned once for the text, each byte through a table of
// small letters, as a case-insensitive search of plain bytes goes.
qsizetype plainScan(const QByteArray &bytes, const QByteArray &needle)
{
    static const std::array<uchar, 256> lower = [] {
        std::array<uchar, 256> table{};
        for (int byte = 0; byte < 256; ++byte)
            table[byte] = uchar(std::tolower(byte));
        return table;
    }();
    const uchar first = lower[uchar(needle[0])];
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype i = 0; i + needle.size() <= bytes.size(); ++i)
        if (lower[data[i]] == first && qstrnicmp(bytes.constData() + i, needle.constData(), needle.size()) == 0)
            return i;
    return -1;
}

} // namespace

int MeasurePdfPeak(int entries)
{
    int count = 3;
    char program[] = "bench", option[] = "-platform", platform[] = "offscreen";
    char *arguments[] = {program, option, platform, nullptr};
    QGuiApplication application(count, arguments);
    const PhoneBookStore book = sampleBook(entries, false);
    QTemporaryDir folder;
    QPdfWriter pdf(folder.filePath(QStringLiteral("list.pdf")));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // The peak so far is the sample's making; from here on it is the printout's.
    QFile clearPeak(QStringLiteral("/proc/self/clear_refs"));
    if (!clearPeak.open(QIODevice::WriteOnly) || clearPeak.write("5") != 1)
        qFatal("the peak memory cannot be reset");
    clearPeak.close();
    const long before = peakMemoryKiB();
    int pages = 0;
    const double ms = elapsedMs([&] { pages = PrintPhoneList(book, pdf, QDate::currentDate()); });
    std::printf("%ld %d %f\n", peakMemoryKiB() - before, pages, ms);
    return 0;
}

bool BenchFindAndPrint(const QString &program)
{
    const PhoneBookStore book = sampleBook(MaxEntries, true);
    QString problem;
    const QByteArray bytes = *SerialiseBook(book, &problem);
    bool allWithin = true;

    for (const auto &[what, needle, limit] : {std::tuple{"Find, text", Needle, 3.0},
                                              std::tuple{"Find, number", NeedleNumber, 3.0}}) {
        const BookSearch search(QString::fromLatin1(needle), false);
        allWithin &= report(what, bestOfPair(9, [] {}, [&] {
                                int next = 0, left = book.EntryCount();
                                const auto found = search.findFrom(book, next, left, false, left);
                                if (!found || found->entry != book.EntryCount() - 1)
                                    std::abort();
                            }, [] {}, [&] {
                                if (plainScan(bytes, needle) < 0)
                                    std::abort();
                            }),
                            "a plain case-insensitive scan of the bytes", limit);
    }

    // Each printout in a process of its own, for its peak memory: a quarter and a whole book.
    for (const int entries : {MaxEntries / 4, MaxEntries}) {
        QProcess measure;
        measure.start(program, {QStringLiteral("--pdf-peak"), QString::number(entries)});
        if (!measure.waitForFinished(600000) || measure.exitCode() != 0)
            qFatal("the PDF could not be measured");
        const QList<QByteArray> figures = measure.readAllStandardOutput().trimmed().split(' ');
        const long kib = figures.value(0).toLong();
        const int pages = figures.value(1).toInt();
        const double ms = figures.value(2).toDouble();
        const bool within = kib <= 50 * 1024;
        std::printf("%-16s %9.2f ms   %5d entries, %5d pages, %7.1f pages/s; peak memory %ld KiB over the book "
                    "(limit 51200)  %s\n",
                    "PDF phone list", ms, entries, pages, pages / (ms / 1000), kib, within ? "ok" : "OVER LIMIT");
        allWithin &= within;
    }
    return allWithin;
}
