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

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

PhoneBookStore freshBook()
{
    PhoneBookStore book;
    QString problem;
    ParseBook(QByteArray(), book, &problem);
    return book;
}

// What a reader of lines cannot do without: the file read whole and cut at its line ends.
qsizetype readLines(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    return bytes.split('\n').size();
}

// python3-vobject's parse of the same file, in seconds, or a negative number without it.
double vobjectSeconds(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, time, vobject\n"
                                 "text = open(sys.argv[1], encoding='utf-8').read()\n"
                                 "start = time.perf_counter()\n"
                                 "cards = sum(1 for _ in vobject.readComponents(text))\n"
                                 "print(time.perf_counter() - start, cards)\n"),
                  path});
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        return -1;
    return python.readAllStandardOutput().split(' ').first().toDouble();
}

} // namespace

int MeasureImportPeak(const QString &file)
{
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

bool BenchContacts(const QString &program)
{
    // One entry fewer than a full book, so that all of it fits beside a fresh book's blank entry.
    QTemporaryDir folder;
    const QString bookFile = QDir(folder.path()).filePath(BookFileName);
    {
        QFile file(bookFile);
        const QByteArray bytes = MakeSampleBookFile(MaxEntries - 1);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the sample book");
    }
    PhoneBookStore book;
    LoadBook(book, folder.path());
    const QString exportFile = QDir(folder.path()).filePath(QStringLiteral("contacts.vcf"));
    bool allWithin = true;

    allWithin &= report("vCard export",
                        bestOfPair(5, [] {}, [&] {
                            const ExportedContacts exported = ExportContacts(book, ExchangeFormat::VCard);
                            if (!WriteExportFile(exportFile, exported.bytes).isEmpty())
                                std::abort();
                        }, [] {}, [&] {
                            if (!SaveBook(book, folder.path()).ok())
                                std::abort();
                        }),
                        "SaveBook of the same book", 5.0);
    QByteArray exportBytes;
    std::printf("%-16s %9.2f ms   the cards made in memory, of that\n", "",
                elapsedMs([&] { exportBytes = ExportContacts(book, ExchangeFormat::VCard).bytes; }));
    std::printf("%-16s %9.2f ms   the file written, of that\n", "",
                elapsedMs([&] { WriteExportFile(exportFile, exportBytes); }));
    const qint64 fileBytes = QFileInfo(exportFile).size();
    std::printf("%-16s %d entries, %lld bytes of vCard\n", "", book.EntryCount(), qlonglong(fileBytes));

    // The CSV exports have no target of their own; their times stand beside the vCard's.
    const QString csvFile = QDir(folder.path()).filePath(QStringLiteral("contacts.csv"));
    for (const auto &[name, format] : {std::pair{"Google CSV", ExchangeFormat::GoogleCsv}, std::pair{"Outlook CSV", ExchangeFormat::OutlookCsv}}) {
        double best = 1e300;
        for (int run = 0; run < 3; ++run)
            best = std::min(best, elapsedMs([&] {
                if (!WriteExportFile(csvFile, ExportContacts(book, format).bytes).isEmpty())
                    std::abort();
            }));
        std::printf("%-16s %9.2f ms   export of the same book, file written; %lld bytes\n", name, best,
                    qlonglong(QFileInfo(csvFile).size()));
    }

    Pair import = bestOfPair(5, [] {}, [&] {
        PhoneBookStore into = freshBook();
        const ImportPlan plan = PlanImport(exportFile, into);
        if (!plan.error.isEmpty() || int(plan.entries.size()) != book.EntryCount())
            std::abort();
        ApplyImport(into, plan);
    }, [] {}, [&] { readLines(exportFile); });
    allWithin &= report("vCard import", import, "read the file whole, split into lines", 5.0);

    const double vobject = vobjectSeconds(exportFile) * 1000;
    if (vobject > 0) {
        const double times = vobject / import.measured;
        std::printf("%-16s %9.2f ms   python3-vobject's parse of the same file: Tavorine's import %.1f times faster "
                    "(at least 20)  %s\n",
                    "", vobject, times, times >= 20 ? "ok" : "UNDER TARGET");
        allWithin &= times >= 20;
    } else {
        std::printf("%-16s python3-vobject is not installed: no comparison\n", "");
    }

    QProcess peak;
    peak.start(program, {QStringLiteral("--import-peak"), exportFile});
    peak.waitForFinished(600000);
    const long peakKiB = peak.readAllStandardOutput().trimmed().toLong();
    const double fileKiB = fileBytes / 1024.0;
    const bool memoryWithin = peak.exitCode() == 0 && peakKiB <= 3 * fileKiB;
    std::printf("%-16s %9ld KiB  importing the export; limit 3 x file (%.0f KiB) = %.0f KiB  ratio %.2f  %s\n",
                "Import memory", peakKiB, fileKiB, 3 * fileKiB, peakKiB / fileKiB, memoryWithin ? "ok" : "OVER LIMIT");
    allWithin &= memoryWithin;
    return allWithin;
}
