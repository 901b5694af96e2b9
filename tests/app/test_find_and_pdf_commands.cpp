// tavorine --find and tavorine --export FILE.pdf, run as a user runs them: the real program,
// with no display; the PDF read back by poppler's tools.

#include "BookFixture.h"
#include "PdfText.h"
#include "ProgramRun.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QVector<QVector<QByteArray>> Book = {
    // name, address, notes, phones
    {"Adams, Ann", "1 Elm St", "", "Home 555 0100\r\nWork (555) 0142"},
    {"M\xfcller, J\xfcrgen", "Hauptstra\xdf" "e 5", "Call after 6", "+49 30 1234"},
    {"Brown, Bob", "", "Knows Ann", "555-0142"},
};

// A book of many entries, some of them with many numbers, so that the list runs over pages
// and entries meet page ends.
QVector<QVector<QByteArray>> longBook()
{
    QVector<QVector<QByteArray>> entries;
    for (int i = 0; i < 400; ++i) {
        QByteArray phones;
        for (int line = 0; line <= i % 7; ++line)
            phones += (line ? "\r\n" : "") + QByteArray("Phone ") + QByteArray::number(i) + '-' + QByteArray::number(line);
        entries.append({"Entry " + QByteArray::number(i) + " \xe9t\xe9", "", "", phones});
    }
    return entries;
}

} // namespace

class TestFindAndPdfCommands : public QObject
{
    Q_OBJECT

private slots:
    void find_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::newRow("a number without separators")
            << "5550142" << 0 << "Adams, Ann\tWork (555) 0142\nBrown, Bob\t555-0142\n";
        QTest::newRow("a name in a note, any case") << "ANN" << 0 << "Adams, Ann\tAdams, Ann\nBrown, Bob\tKnows Ann\n";
        QTest::newRow("without accents") << "jurgen" << 0 << "M\u00fcller, J\u00fcrgen\tM\u00fcller, J\u00fcrgen\n";
        QTest::newRow("ss for sharp s") << "strasse" << 0 << "M\u00fcller, J\u00fcrgen\tHauptstra\u00dfe 5\n";
        QTest::newRow("none: exit 1, no error") << "zebra" << 1 << "";
    }

    void find()
    {
        QFETCH(QString, what);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QTemporaryDir folder;
        writeBookFile(folder.path(), bookFileBytes(Book));
        const Run run = runProgram({"--find", what, "--book", folder.path()}, folder.path());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, out);
        QCOMPARE(run.exitCode, exitCode);
    }

    void findInABookThatCannotBeRead()
    {
        QTemporaryDir folder;
        const Run run = runProgram({"--find", "x", "--book", folder.filePath("none")}, folder.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith("tavorine: ") || run.err.startsWith("Tavorine.exe: "), qPrintable(run.err));
    }

    // Every name and number, in the book's order; a page starts only with an entry's name;
    // the pages that the program counts are the file's; fonts go with the file.
    void pdfPhoneList_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("by the file's extension") << QStringList{"--export", "list.PDF"};
        QTest::newRow("by --format") << QStringList{"--export", "list.PDF", "--format", "pdf"};
    }

    void pdfPhoneList()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir folder;
        const QVector<QVector<QByteArray>> entries = longBook();
        writeBookFile(folder.path(), bookFileBytes(entries));
        const Run run = runProgram(arguments + QStringList{"--book", folder.path()}, folder.path());
        QCOMPARE(run.exitCode, 0);
        const QString pdf = folder.filePath("list.PDF");
        const QList<QStringList> pages = pdfPagesText(pdf);
        QVERIFY(pages.size() > 2);
        QCOMPARE(run.out, QStringLiteral("The phone list of 400 entries was written to list.PDF on %1 pages.\n").arg(pages.size()));
        QCOMPARE(pdfInfo(pdf, "Pages"), QString::number(pages.size()));
        QCOMPARE(pdfFontsNotEmbedded(pdf), QStringList());

        QStringList expected;
        for (const auto &entry : entries) {
            expected.append(AnsiCodePage::toUnicode(entry[0]));
            expected.append(AnsiCodePage::toUnicode(entry[3]).split("\r\n"));
        }
        QStringList read;
        for (int page = 0; page < pages.size(); ++page) {
            QStringList lines = pages[page];
            // Each page's foot: the date on the left, its number on the right.
            QVERIFY(lines.size() > 1);
            QCOMPARE(lines.takeLast(), QLocale().toString(QDate::currentDate(), QLocale::LongFormat)
                                           + QStringLiteral(" Page %1").arg(page + 1));
            QVERIFY2(lines.first().startsWith("Entry "), qPrintable(lines.first())); // never an entry's rest
            read += lines;
        }
        QCOMPARE(read, expected);
    }

    void pdfThatCannotBeWritten()
    {
        QTemporaryDir folder;
        writeBookFile(folder.path(), bookFileBytes(Book));
        const Run run = runProgram({"--export", folder.filePath("no/such/folder/list.pdf"), "--book", folder.path()},
                                   folder.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("cannot be written"), qPrintable(run.err));
        QCOMPARE(namesInFolder(folder.path()), QStringList{"PhoneBook.dat"});
    }
};

QTEST_GUILESS_MAIN(TestFindAndPdfCommands)
#include "test_find_and_pdf_commands.moc"
