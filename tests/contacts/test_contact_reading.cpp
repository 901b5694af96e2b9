// Reading contacts files as people have them: the encodings and separators that Windows,
// Excel and Outlook choose, and files shaped to hurt (countless lines, endless lines, control
// characters, pieces that end anywhere).

#include "BookFixture.h"

#include "book/BookFormat.h"
#include "contacts/ContactExchange.h"
#include "contacts/ContactTemplates.h"
#include "contacts/VCardReader.h"
#include "contacts/VCardWriter.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace {

PhoneBookStore newBook()
{
    PhoneBookStore book;
    QString problem;
    ParseBook(QByteArray(), book, &problem);
    return book;
}

QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    writeFileBytes(folder.filePath(name), bytes);
    return folder.filePath(name);
}

ImportPlan planOf(const QByteArray &bytes, const QString &name = QStringLiteral("contacts.txt"))
{
    QTemporaryDir folder;
    return PlanImport(writeFile(folder, name, bytes), newBook());
}

QStringList namesOf(const ImportPlan &plan)
{
    QStringList names;
    for (const PhoneEntry &entry : plan.entries)
        names.append(entry.Name);
    return names;
}

QByteArray utf16(const QString &text, QStringConverter::Encoding encoding, bool withMark)
{
    QStringEncoder encoder(encoding, withMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder(text);
}

// The entries of the contacts read from bytes fed in pieces of the given size, or the error.
QStringList readInPieces(const QByteArray &bytes, qsizetype piece)
{
    VCardReader reader;
    bool ok = true;
    for (qsizetype at = 0; ok && at < bytes.size(); at += piece)
        ok = reader.feed(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
    ok = ok && reader.finish();
    if (!ok)
        return {QStringLiteral("error: ") + reader.error()};
    QStringList read;
    for (const Contact &contact : reader.takeContacts()) {
        const PhoneEntry entry = EntryFromContact(contact);
        read << entry.Name << entry.Address << entry.Notes << entry.Phones;
    }
    return read;
}

// The most memory the process has held so far, in MiB; -1 where the system does not say.
long peakMemoryMiB()
{
#ifdef Q_OS_LINUX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
#else
    return -1;
#endif
}

const QString Card = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\u00fcrgen M\u00fcller\r\nTEL;TYPE=CELL:555 0101\r\nEND:VCARD\r\n");
const QString Csv = QStringLiteral("First Name,Last Name,Mobile Phone\r\nJ\u00fcrgen,M\u00fcller,555 0101\r\n");

// Outlook's own export header, English and German, as open-xchange/appsuite-middleware keeps
// them in its Outlook CSV import tests (bug9367_should_translate_several_more_fields_in_English
// and _in_German, headers of files that Outlook wrote), shortened to their first columns and
// the ones that a contact here reads.
const char OutlookEnglishHeader[] =
    "\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Suffix\",\"Company\",\"Department\",\"Job Title\","
    "\"Business Street\",\"Home Street\",\"Home City\",\"Home State\",\"Home Postal Code\",\"Business Phone\","
    "\"Home Phone\",\"Mobile Phone\",\"Birthday\",\"E-mail Address\",\"E-mail Type\",\"E-mail Display Name\",\"Notes\"";
const char OutlookGermanHeader[] =
    "\"Anrede\",\"Vorname\",\"Weitere Vornamen\",\"Nachname\",\"Suffix\",\"Firma\",\"Abteilung\",\"Position\","
    "\"Stra\xc3\x9f" "e gesch\xc3\xa4" "ftlich\",\"Stra\xc3\x9f" "e privat\",\"Ort privat\",\"Bundesland/Kanton privat\","
    "\"Postleitzahl privat\",\"Telefon gesch\xc3\xa4" "ftlich\",\"Telefon privat\",\"Mobiltelefon\",\"Geburtstag\","
    "\"E-Mail-Adresse\",\"E-Mail-Typ\",\"E-Mail: Angezeigter Name\",\"Notizen\"";
const char OutlookRow[] = "\"\",\"Ann\",\"\",\"Lee\",\"\",\"\",\"\",\"\",\"\",\"1 Elm St\",\"Springfield\",\"IL\",\"62701\","
                          "\"\",\"555 0100\",\"555 0101\",\"\",\"ann@example.com\",\"SMTP\",\"Ann Lee (ann@example.com)\",\"Golf\"";

} // namespace

class TestContactReading : public QObject
{
    Q_OBJECT

private slots:
    // Windows' "Unicode" is UTF-16; Notepad and Excel write it with a byte-order mark, other
    // programs without one.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        for (const auto &[text, kind] : {std::pair{Card, "vCard"}, std::pair{Csv, "CSV"}}) {
            for (const auto &[encoding, name] : {std::pair{QStringConverter::Utf16LE, "UTF-16 LE"},
                                                 std::pair{QStringConverter::Utf16BE, "UTF-16 BE"}}) {
                QTest::addRow("%s, %s with its mark", kind, name) << utf16(text, encoding, true);
                QTest::addRow("%s, %s without a mark", kind, name) << utf16(text, encoding, false);
            }
            QTest::addRow("%s, UTF-8", kind) << text.toUtf8();
        }
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        const ImportPlan plan = planOf(bytes);
        QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
        QCOMPARE(plan.entries.size(), size_t(1));
        QVERIFY2(plan.entries[0].Name.contains(QStringLiteral("M\u00fcller")), qPrintable(plan.entries[0].Name));
        QVERIFY(plan.entries[0].Phones.contains(QStringLiteral("555 0101")));
    }

    // The separator is the one the header row uses: Excel saves with semicolons where the
    // comma is the decimal sign, and with tabs as "Unicode text".
    void separators_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("commas") << QByteArray("First Name,Last Name,Mobile Phone,Notes\r\nAnn,Lee,555 0101,\"a;b\"\r\n");
        QTest::newRow("semicolons, as a German Excel saves") << QByteArray("First Name;Last Name;Mobile Phone;Notes\r\nAnn;Lee;555 0101;a;b\r\n").replace("a;b", "\"a;b\"");
        QTest::newRow("tabs") << utf16(QStringLiteral("First Name\tLast Name\tMobile Phone\tNotes\r\nAnn\tLee\t555 0101\ta;b\r\n"),
                                       QStringConverter::Utf16LE, true);
        QTest::newRow("semicolons in a quoted header name") << QByteArray("\"First Name\";\"Last Name\";\"Mobile Phone\";\"Notes\"\r\nAnn;Lee;555 0101;\"a;b\"\r\n");
    }
    void separators()
    {
        QFETCH(QByteArray, bytes);
        const ImportPlan plan = planOf(bytes, QStringLiteral("contacts.csv"));
        QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
        QCOMPARE(namesOf(plan), QStringList{"Lee, Ann"});
        QVERIFY(plan.entries[0].Phones.contains("555 0101"));
        QVERIFY2(plan.entries[0].Notes.contains("a;b"), qPrintable(plan.entries[0].Notes));
    }

    void outlookHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("English") << QByteArray(OutlookEnglishHeader) + "\r\n" + OutlookRow + "\r\n";
        // German Outlook writes its export in the system's code page, Windows-1252.
        QTest::newRow("German, Windows-1252") << QString::fromUtf8(OutlookGermanHeader).toLatin1() + "\r\n" + OutlookRow + "\r\n";
        QTest::newRow("German, with semicolons") << QByteArray(OutlookGermanHeader).replace("\",\"", "\";\"") + "\r\n"
                                                        + QByteArray(OutlookRow).replace("\",\"", "\";\"") + "\r\n";
    }
    void outlookHeaders()
    {
        QFETCH(QByteArray, bytes);
        const ImportPlan plan = planOf(bytes, QStringLiteral("contacts.csv"));
        QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
        QCOMPARE(namesOf(plan), QStringList{"Lee, Ann"});
        const PhoneEntry &entry = plan.entries[0];
        for (const char *text : {"Home Phone: 555 0100", "Cell Phone: 555 0101"})
            QVERIFY2(entry.Phones.contains(QLatin1String(text)), qPrintable(entry.Phones));
        for (const char *text : {"Address: 1 Elm St", "City: Springfield", "State: IL", "Zip: 62701"})
            QVERIFY2(entry.Address.contains(QLatin1String(text)), qPrintable(entry.Address));
        const QString all = entry.Address + entry.Notes + entry.Phones;
        QVERIFY2(all.contains("ann@example.com") && entry.Notes.contains("Golf"), qPrintable(all));
        QVERIFY2(!all.contains("SMTP"), qPrintable(all)); // Outlook's bookkeeping
    }

    // A refusal names what is wrong with this file, not only what a right one would hold.
    void refusedCsvNamesTheCause_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("cause");
        QTest::newRow("another program's columns, semicolons")
            << QByteArray("Name;Telefon;Ort\r\nAnn;1;X\r\n") << "Its first row names 3 columns separated by semicolons: \"Name\", \"Telefon\", \"Ort\".";
        QTest::newRow("no separator at all") << QByteArray("Ann Lee\r\n") << "Its first row holds one column, \"Ann Lee\", with no comma, semicolon or tab";
    }
    void refusedCsvNamesTheCause()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, cause);
        const ImportPlan plan = planOf(bytes, QStringLiteral("contacts.csv"));
        QVERIFY(plan.entries.empty());
        QVERIFY2(plan.error.contains(cause), qPrintable(plan.error));
    }

    // Whatever size the pieces have, the file reads the same: lines folded, soft-broken and
    // ended in every way, a byte-order mark, a character of several bytes.
    void piecesChangeNothing()
    {
        const QByteArray file = "\xEF\xBB\xBF" "BEGIN:VCARD\rVERSION:2.1\r\nN:M\xc3\xbcller;J\xc3\xbcrgen\n"
                                "NOTE;ENCODING=QUOTED-PRINTABLE:first=0D=0A=\r\nsecond line=\r\n end\r"
                                "TEL;CELL:555\r\n 0101\r\nEMAIL:a@\n\tb.example\r\nEND:VCARD\r\r\n"
                                "BEGIN:VCARD\nFN:Two\nEND:VCARD\r";
        const QStringList whole = readInPieces(file, file.size());
        QVERIFY2(!whole.first().startsWith("error"), qPrintable(whole.first()));
        QCOMPARE(whole.size(), 8);
        for (qsizetype piece = 1; piece < file.size(); ++piece)
            QVERIFY2(readInPieces(file, piece) == whole, qPrintable(QString::number(piece)));
    }

    // The line end that closes the file may be the last byte of the import's first piece.
    void carriageReturnOnThePieceBoundary_data()
    {
        QTest::addColumn<qsizetype>("shortBy");
        QTest::newRow("the last CR on the boundary") << qsizetype(0);
        QTest::newRow("one byte before") << qsizetype(1);
    }
    void carriageReturnOnThePieceBoundary()
    {
        QFETCH(qsizetype, shortBy);
        const QByteArray start = "BEGIN:VCARD\rFN:A\r";
        const QByteArray end = "END:VCARD\r";
        QByteArray file = start;
        while (file.size() < 1024 * 1024 - 200)
            file += "X-PADDING:" + QByteArray(80, 'p') + '\r';
        file += "X-PADDING:" + QByteArray(1024 * 1024 - file.size() - end.size() - shortBy - 11, 'p') + '\r' + end;
        QCOMPARE(file.size(), 1024 * 1024 - shortBy);
        const ImportPlan plan = planOf(file, QStringLiteral("a.vcf"));
        QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
        QCOMPARE(namesOf(plan), QStringList{"A"});
    }

    void blankLinesBeforeTheFirstCard()
    {
        const ImportPlan plan = planOf(QByteArray(1536 * 1024, '\n') + "\r\n  \r\nBEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n");
        QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
        QCOMPARE(namesOf(plan), QStringList{"A"});
        QVERIFY(planOf(QByteArray(1536 * 1024, '\n')).error.endsWith("It is empty."));
    }

    // Shapes that cost memory out of all proportion to their size are refused as soon as
    // they pass what a card may hold, and never hold much more than that meanwhile.
    void hostileShapes_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("repeated");
        QTest::newRow("countless properties") << QByteArray("BEGIN:VCARD\r\nFN:A\r\n") << QByteArray("X:y\r\n");
        QTest::newRow("countless parameters") << QByteArray("BEGIN:VCARD\r\nTEL") << QByteArray(";A");
        QTest::newRow("countless TYPE values") << QByteArray("BEGIN:VCARD\r\nTEL;TYPE=") << QByteArray("A,");
        QTest::newRow("an endless folded line") << QByteArray("BEGIN:VCARD\r\nNOTE:") << QByteArray("xxxxxxxxxx\r\n ");
        QTest::newRow("an endless soft-broken line") << QByteArray("BEGIN:VCARD\r\nNOTE;QUOTED-PRINTABLE:") << QByteArray("xxxxxxxxx=\r\n");
    }
    void hostileShapes()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, repeated);
        const long before = peakMemoryMiB();
        VCardReader reader;
        QVERIFY(reader.feed(start));
        const QByteArray piece = repeated.repeated(1024 * 1024 / repeated.size());
        qsizetype fed = start.size();
        bool ok = true;
        while (ok && fed < 3 * VCardReader::MaxCardBytes) {
            ok = reader.feed(piece);
            fed += piece.size();
        }
        QVERIFY2(!ok, "not refused");
        // Folding and soft breaks take a few bytes of each line away: what is held, not what
        // was fed, meets the limit.
        QVERIFY2(fed <= 2 * VCardReader::MaxCardBytes, qPrintable(QString::number(fed)));
        QVERIFY2(reader.error().contains("32 MB"), qPrintable(reader.error()));
        if (before >= 0) {
            const long grown = peakMemoryMiB() - before;
            QVERIFY2(grown < 5 * VCardReader::MaxCardBytes / (1024 * 1024), qPrintable(QString::number(grown)));
        }
    }

    // No control character but a text's line ends enters the book, and a name holds none.
    void controlCharactersLeftOut()
    {
        // The second card as an export writes an entry whose texts hold control characters:
        // the book's own texts, which it carries, are read back without them.
        QByteArray exported;
        Contact withControls = ContactFromEntry({QStringLiteral("C\r\nD"), {}, QStringLiteral("x\r\ny\x1b"), {}});
        VCardWriter().append(exported, withControls);
        const ImportPlan plan = planOf("BEGIN:VCARD\r\nFN:A\x07\x1b[2J\x0b\x0c\x08\x7f" "B\r\nNOTE:one\\ntwo\x07\r\nEND:VCARD\r\n"
                                       + exported);
        QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
        QCOMPARE(namesOf(plan), (QStringList{"A[2JB", "C D"}));
        QVERIFY2(plan.entries[0].Notes.contains("one\r\ntwo") && !plan.entries[0].Notes.contains(u'\x07'),
                 qPrintable(plan.entries[0].Notes));
        QCOMPARE(plan.entries[1].Notes, "x\r\ny");
    }
};

QTEST_GUILESS_MAIN(TestContactReading)
#include "test_contact_reading.moc"
