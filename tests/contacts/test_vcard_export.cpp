// The vCard export, read back by an independent parser, python3-vobject, as other address
// books would read it.

#include "ContactTestTexts.h"

#include "contacts/ContactTemplates.h"
#include "book/EntryTemplates.h"
#include "contacts/VCardWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What python3-vobject reads from the file: one object a card.
QJsonArray readWithVobject(const QByteArray &vcf)
{
    // The temporary folder and its file are removed when this function returns, which is only
    // after the script has finished reading them. The file is closed before the script starts, so
    // every byte is on disk when it reads.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("contacts.vcf"));
    QFile file(path);
    // A short write counts as a failure just like a failed open. qFatal stops the whole test
    // program, because a partial file would be parsed into misleading cards.
    if (!file.open(QIODevice::WriteOnly) || file.write(vcf) != vcf.size())
        qFatal("cannot write the vCard file");
    file.close();
    QProcess python;
    python.start(QStringLiteral(PYTHON3), {QStringLiteral(READ_VCARDS), path});
    // A timeout after 60 seconds, a crash or a nonzero exit all return an empty array. The
    // script's standard error is printed first, so the size checks that callers make fail with the
    // reason shown above them.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        qWarning().noquote() << python.readAllStandardError();
        return {};
    }
    // The script's standard output must be one JSON array with one object per card. Output that is
    // not an array gives an empty QJsonArray, which again fails the callers' size checks.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Wraps one row's expected address fields as a single ADR value. card["adr"] holds an array of
// these.
QJsonArray strings(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

QJsonValue orNull(const QString &text)
{
    // A null QString, the table's "none", becomes JSON null. An empty but non-null string stays an
    // empty string, so a row can tell an absent property from an empty one.
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

class TestVCardExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Never a silent skip: the suite installs python3-vobject (scripts/install-deps.sh).
        QProcess python;
        // This runs once before every other slot. A failed QVERIFY2 here fails the test program
        // instead of letting each row fail on an empty parse.
        python.start(QStringLiteral(PYTHON3), {QStringLiteral("-c"), QStringLiteral("import vobject")});
        QVERIFY2(python.waitForFinished(60000) && python.exitCode() == 0,
                 "python3-vobject is missing: run scripts/install-deps.sh");
    }

    void cardsReadByVobject_data()
    {
        // Each row exports its PhoneEntry alone and compares what vobject reads, property by
        // property. In the tel column, the text before "|" is the type list that vobject reports,
        // joined with commas.
        QTest::addColumn<PhoneEntry>("entry");
        QTest::addColumn<QString>("fn");
        QTest::addColumn<QStringList>("n");
        QTest::addColumn<QStringList>("tel");   // "TYPES|number"
        QTest::addColumn<QStringList>("adr");   // street, city, region, code, types; empty for none
        QTest::addColumn<QStringList>("email");
        QTest::addColumn<QString>("bday");      // null for none
        QTest::addColumn<QString>("anniversary");
        QTest::addColumn<QString>("note");

        // A null string marks an absent property through orNull. The empty-name row instead
        // expects fn to be "", a present but empty value.
        const QString none;
        // A number after its caption on the same line and a number on the line below are both
        // taken. Captions with nothing under them (Work Phone, Pager) give no TEL. Home Phone
        // becomes HOME,VOICE, Cell Phone CELL and Fax FAX,HOME, and the captioned address lines
        // fill street, city, region and code with type HOME.
        QTest::newRow("Last, First; numbers on the caption's line and below it")
            << PhoneEntry{"Smith, John", lines({"", "Address:", "12 Elm St", "", "City: Springfield", "", "State: IL", "",
                                                "Zip: 62704", "", "Email: john@example.com"}),
                          EntryTemplates::NotesTemplate,
                          lines({"", "Home Phone: +1 555 0100", "", "Cell Phone:", "+1 555 0101", "", "Work Phone:", "",
                                 "Pager:", "", "Fax: 555 0199"})}
            << "Smith, John" << QStringList{"Smith", "John"}
            << QStringList{"HOME,VOICE|+1 555 0100", "CELL|+1 555 0101", "FAX,HOME|555 0199"}
            << QStringList{"12 Elm St", "Springfield", "IL", "62704", "HOME"} << QStringList{"john@example.com"} << none
            << none << none;
        // The name and the note carry ";", "," and "\"; getting them back unchanged shows they
        // were escaped when written. With no comma in the name, N holds the whole name as its
        // first part and an empty second part. The two note lines come back joined by a single
        // "\n".
        QTest::newRow("commas, semicolons and backslashes, CR LF inside notes")
            << PhoneEntry{"Doe; Jane \\ Co", lines({"", "Address:", "Flat 3, 4 Long Rd; rear", "", "City:", "", "State:", "",
                                                    "Zip:", "", "Email:"}),
                          lines({"", "BirthDay:", "", "Anniversry:", "", "Other:", "", "Notes:", "C:\\temp, a; b",
                                 "second line"}),
                          phones("")}
            << "Doe; Jane \\ Co" << QStringList{"Doe; Jane \\ Co", ""} << QStringList{}
            << QStringList{"Flat 3, 4 Long Rd; rear", "", "", "", "HOME"} << QStringList{} << none << none
            << "C:\\temp, a; b\nsecond line";
        // As the expected tel shows, phones() with one argument fills Home Phone. The characters
        // in the name, the Other line and the number must survive as UTF-8.
        QTest::newRow("accented and Windows-1252-only characters")
            << PhoneEntry{QStringLiteral("Éclair, Zoë"), EntryTemplates::AddressTemplate,
                          lines({"", "BirthDay:", "", "Anniversry:", "", QStringLiteral("Other: “Café” – 5 €"), "", "Notes:"}),
                          phones(QStringLiteral("0 800 ½"))}
            << QStringLiteral("Éclair, Zoë") << QStringList{QStringLiteral("Éclair"), QStringLiteral("Zoë")}
            << QStringList{QStringLiteral("HOME,VOICE|0 800 ½")} << QStringList{} << QStringList{} << none << none
            << none; // a line under "Other:" is a field of its own
        // Well over 75 octets in UTF-8, so the NOTE line must be folded, and vobject's unfolding
        // must give the exact text back.
        const QString longNote = QString(QStringLiteral("Überlänge ")).repeated(30); // 330 bytes in UTF-8, folded
        // Empty address and phone texts, with no template captions at all.
        QTest::newRow("a 300-byte note is folded")
            << PhoneEntry{"Long", {}, lines({"Notes:", longNote}), {}} << "Long" << QStringList{"Long", ""} << QStringList{}
            << QStringList{} << QStringList{} << none << none << longNote;
        // As its expected CELL shows, the second argument of phones() fills Cell Phone. An empty
        // name still gives an FN and an N of two empty parts.
        QTest::newRow("an empty name with a number")
            << PhoneEntry{"", EntryTemplates::AddressTemplate, EntryTemplates::NotesTemplate, phones({}, "555 0102")} << ""
            << QStringList{"", ""} << QStringList{"CELL|555 0102"} << QStringList{} << QStringList{} << none << none << none;
        // Captions with nothing filled in produce no TEL, ADR or EMAIL properties at all, not
        // empty ones.
        QTest::newRow("untouched templates under a name")
            << PhoneEntry{"Only A Name", EntryTemplates::AddressTemplate, EntryTemplates::NotesTemplate,
                          EntryTemplates::PhoneTemplate}
            << "Only A Name" << QStringList{"Only A Name", ""} << QStringList{} << QStringList{} << QStringList{} << none
            << none << none;
        // "5/17/1980" is read month first, giving 1980-05-17, and "June 3, 1999" gives 1999-06-03.
        // The caption is spelled "Anniversry", as the template writes it.
        QTest::newRow("dates: US form and month name")
            << PhoneEntry{"Dates", {}, lines({"", "BirthDay: 5/17/1980", "", "Anniversry: June 3, 1999", "", "Other:", "", "Notes:"}), {}}
            << "Dates" << QStringList{"Dates", ""} << QStringList{} << QStringList{} << QStringList{} << "1980-05-17"
            << "1999-06-03" << none;
        // The basic form "19800517", on the line below its caption, comes out as 1980-05-17. The
        // year-less "--06-03" passes through as written.
        QTest::newRow("dates: ISO forms, one without a year")
            << PhoneEntry{"Iso", {}, lines({"", "BirthDay:", "19800517", "", "Anniversry: --06-03"}), {}}
            << "Iso" << QStringList{"Iso", ""} << QStringList{} << QStringList{} << QStringList{} << "1980-05-17" << "--06-03" << none;
        // February has no 30th, so "2/30/2001" fails as a date just as the free text does. Both
        // captioned lines move into the note, in template order, ahead of the note's own text.
        QTest::newRow("a birthday that is no date goes to the notes with its caption")
            << PhoneEntry{"Vague", {}, lines({"", "BirthDay: next spring", "", "Anniversry: 2/30/2001", "", "Other:", "", "Notes:", "hi"}), {}}
            << "Vague" << QStringList{"Vague", ""} << QStringList{} << QStringList{} << QStringList{} << none << none
            << "BirthDay: next spring\nAnniversry: 2/30/2001\nhi";
        // This character is a surrogate pair in QString and four octets in UTF-8. The escaping of
        // ",", ";" and "\" that follows it must still line up.
        QTest::newRow("a character beyond the BMP with escapes after it")
            << PhoneEntry{"Cake", {}, lines({"Notes:", QStringLiteral("\U0001F382 cake, candles; a\\b")}), {}}
            << "Cake" << QStringList{"Cake", ""} << QStringList{} << QStringList{} << QStringList{} << none << none
            << QStringLiteral("\U0001F382 cake, candles; a\\b");
        // In the address text, the first line under no caption becomes the street. In the phones
        // text, "call after 6" becomes the note and "555-0101" a number typed only VOICE. Two
        // lines under one Email caption give two EMAIL properties.
        QTest::newRow("lines under no caption: a street, a number, a note; several e-mails")
            << PhoneEntry{"Free", lines({"somewhere", "", "Email:", "a@example.com", "b@example.com"}), {}, lines({"call after 6", "555-0101"})}
            << "Free" << QStringList{"Free", ""} << QStringList{"VOICE|555-0101"} << QStringList{"somewhere", "", "", "", "HOME"}
            << QStringList{"a@example.com", "b@example.com"} << none << none << "call after 6";
    }

    void cardsReadByVobject()
    {
        QFETCH(PhoneEntry, entry);
        // Each row is written as a one-card file.
        const QByteArray vcf = WriteVCards({ContactFromEntry(entry)});
        const QJsonArray cards = readWithVobject(vcf);
        QCOMPARE(cards.size(), 1);
        const QJsonObject card = cards[0].toObject();
        QTEST(card["fn"].toString(), "fn");
        QTEST(card["n"].toVariant().toStringList(), "n");
        QStringList tel;
        // Each TEL arrives as a [types, number] pair and is flattened into the table's
        // "TYPES|number" form.
        for (const QJsonValue &value : card["tel"].toArray())
            tel.append(value[0].toString() + u'|' + value[1].toString());
        QTEST(tel, "tel");
        QFETCH(QStringList, adr);
        // An empty expected list means no ADR at all, so it is compared with an empty array, not
        // with an array holding one empty address.
        QCOMPARE(card["adr"].toArray(), adr.isEmpty() ? QJsonArray() : QJsonArray{strings(adr)});
        QTEST(card["email"].toVariant().toStringList(), "email");
        QFETCH(QString, bday);
        QCOMPARE(card["bday"], orNull(bday));
        QFETCH(QString, anniversary);
        QCOMPARE(card["anniversary"], orNull(anniversary));
        QFETCH(QString, note);
        QCOMPARE(card["note"], orNull(note));
        // Every card carries a UID in urn:uuid form, whatever its content.
        QVERIFY(card["uid"].toString().startsWith("urn:uuid:"));
    }

    // The UID comes from the entry's own texts: the same entry gives the same UID in every
    // export, another entry another one.
    void uidsFollowTheEntry()
    {
        // The two entries share their name and differ only in their phone text.
        const PhoneEntry a{"A", {}, {}, phones("1")};
        const PhoneEntry b{"A", {}, {}, phones("2")};
        const QJsonArray first = readWithVobject(WriteVCards({ContactFromEntry(a), ContactFromEntry(b)}));
        // The same two contacts in reverse order. Matching UIDs across the two files show the UID
        // follows the entry, not its position in the file.
        const QJsonArray again = readWithVobject(WriteVCards({ContactFromEntry(b), ContactFromEntry(a)}));
        QCOMPARE(first.size(), 2);
        QCOMPARE(again.size(), 2);
        // first[0] and again[1] are both entry a.
        QCOMPARE(first[0]["uid"], again[1]["uid"]);
        QCOMPARE(first[1]["uid"], again[0]["uid"]);
        // The phone text alone changes the UID, so the UID depends on more than the name.
        QVERIFY(first[0]["uid"] != first[1]["uid"]);
    }

    // Folding counts octets and never cuts a character: a line of three-byte characters
    // breaks between them, and unfolding gives the text back.
    void foldingKeepsCharactersWhole()
    {
        // "€" takes three octets in UTF-8, so the name is 300 octets. A continuation line has 74
        // octets after its leading space, which is not a multiple of three, so a cut at exactly 75
        // octets would split a character.
        const QString name = QString(QStringLiteral("€")).repeated(100);
        const QByteArray vcf = WriteVCards({ContactFromEntry({name, {}, {}, {}})});
        // Splitting at "\n" leaves the CR at the end of each line, hence the limit of 76 in the
        // check below.
        for (const QByteArray &line : vcf.split('\n')) {
            QVERIFY(line.size() <= 76); // 75 and the CR
            // A line cut inside a character decodes with a replacement character and does not
            // encode back to the same bytes.
            QVERIFY(QString::fromUtf8(line).toUtf8() == line); // whole characters only
        }
        const QJsonArray cards = readWithVobject(vcf);
        QCOMPARE(cards.size(), 1);
        // vobject's unfolding must rebuild all 100 characters.
        QCOMPARE(cards[0]["fn"].toString(), name);
    }
};

QTEST_GUILESS_MAIN(TestVCardExport)
#include "test_vcard_export.moc"
