// One entry on paper: its name and all three texts whole, however long, read back from a
// PDF by poppler's pdftotext.

#include "PdfText.h"

#include "book/PhoneEntry.h"
#include "ui/print/PrintedBook.h"

#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

class TestPrintedBook : public QObject
{
    Q_OBJECT

private slots:
    void entryWhole_data()
    {
        QTest::addColumn<int>("noteLines");
        QTest::addColumn<int>("pages");
        QTest::newRow("on one page") << 3 << 1;
        QTest::newRow("notes over three pages") << 150 << 3;
    }

    void entryWhole()
    {
        QFETCH(int, noteLines);
        QFETCH(int, pages);
        QStringList notes;
        for (int line = 0; line < noteLines; ++line)
            notes.append(QStringLiteral("Note line %1").arg(line));
        const PhoneEntry entry{QStringLiteral("Zoë Ångström"), QStringLiteral("1 Elm St\r\nSpringfield"),
                               notes.join(QStringLiteral("\r\n")), QStringLiteral("Home 555 0100\r\nWork 555 0142")};
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("entry.pdf"));
        int printed = 0;
        {
            // The inner block ends the writer's life, so the PDF is finished on disk before
            // pdfInfo and pdfPagesText read it back.
            QPdfWriter pdf(path);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            printed = PrintEntry(entry, pdf, QDate(2026, 12, 13));
        }
        // PrintEntry's return value must match the row's page count, and so must the page count
        // read from the file.
        QCOMPARE(printed, pages);
        QCOMPARE(pdfInfo(path, QStringLiteral("Pages")), QString::number(pages));

        QStringList read;
        const QList<QStringList> text = pdfPagesText(path);
        for (int page = 0; page < text.size(); ++page) {
            QStringList lines = text[page];
            // The last line of each page must end with "Page N", counting from 1; takeLast drops
            // it, so the body lines of all pages join into one list.
            QVERIFY(lines.takeLast().endsWith(QStringLiteral("Page %1").arg(page + 1)));
            read += lines;
        }
        // The expected order is the name, then the phone numbers, the address and the notes, each
        // under its heading, with every note line read back whole.
        QCOMPARE(read, QStringList({entry.Name, "Phone Numbers", "Home 555 0100", "Work 555 0142",
                                    "Home Address and Email", "1 Elm St", "Springfield", "Notes and Personal Info"})
                           + notes);
    }
};

QTEST_MAIN(TestPrintedBook)
#include "test_printed_book.moc"
