// vCard import: small cards in the shapes that phones and address books write.

#include "ContactTestTexts.h"

#include "contacts/ContactTemplates.h"
#include "contacts/VCardReader.h"
#include "contacts/VCardWriter.h"

#include <QtTest>

namespace {

// The contacts of a file, read in pieces of the given size.
std::vector<Contact> readCards(const QByteArray &bytes, qsizetype piece = 0, QString *error = nullptr)
{
    // The reader is fed bytes in order, then finish() closes the input. Contacts are taken only
    // after both succeed.
    VCardReader reader;
    bool ok = true;
    // A piece of zero or less means one feed of the whole input. qMax keeps the step positive; for
    // empty input the loop never runs and only finish() sees it.
    if (piece <= 0)
        piece = qMax<qsizetype>(bytes.size(), 1);
    // Feeding stops at the first refused piece, and finish() is then skipped, so the error is the
    // one feed() reported.
    for (qsizetype at = 0; ok && at < bytes.size(); at += piece)
        ok = reader.feed(bytes.mid(at, piece));
    ok = ok && reader.finish();
    // The error is copied back on success too, where the tests expect it to be empty.
    if (error)
        *error = reader.error();
    // On any failure no contacts are returned, not even those from cards read before the fault.
    return ok ? reader.takeContacts() : std::vector<Contact>{};
}

} // namespace

class TestVCardImport : public QObject
{
    Q_OBJECT

private slots:
    // Each fixture holds one card; the entry is what the editor would hold had it been typed.
    void fixtures_data()
    {
        QTest::addColumn<QByteArray>("vcf");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phonesText");
        QTest::addColumn<QString>("addressText");
        QTest::addColumn<QString>("notesText");

        // The address and notes templates with nothing filled in, which an entry holds when the
        // card gives none of those fields.
        const auto noAddress = lines({"", "Address:", "", "City:", "", "State:", "", "Zip:", "", "Email:"});
        const auto noNotes = lines({"", "BirthDay:", "", "Anniversry:", "", "Other:", "", "Notes:"});
        // Builds the notes template with the birthday, Other and Notes values on their caption
        // lines. An empty argument leaves the bare caption.
        const auto notesWith = [](const QString &birthday, const QString &other, const QString &notes) {
            return lines({"", birthday.isEmpty() ? "BirthDay:" : "BirthDay: " + birthday, "", "Anniversry:", "",
                          other.isEmpty() ? "Other:" : "Other: " + other, "", notes.isEmpty() ? "Notes:" : "Notes: " + notes});
        };

        // A "=" at a line end joins that line to the next. " line" keeps its leading space, giving
        // "second line", while "soft" and "break" join directly. The encoded line end in the note
        // splits it into two lines. N gives "Last, First", and the HOME and CELL numbers land
        // under their captions.
        QTest::newRow("Android 2.1: bare types, QUOTED-PRINTABLE with soft breaks and CHARSET, CR LF")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
                          "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"
                          "TEL;CELL;VOICE:+49 170 1234567\r\nTEL;HOME:030 123456\r\n"
                          "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:first line=0D=0Asecond=\r\n line, soft=\r\nbreak\r\n"
                          "END:VCARD\r\n")
            << QStringLiteral("Müller, Jürgen") << phones("030 123456", "+49 170 1234567") << noAddress
            << lines({"", "BirthDay:", "", "Anniversry:", "", "Other:", "", "Notes:", "first line", "second line, softbreak"});
        // The labelled item1 number goes to Other as "label: number". The cell number and Apple's
        // Mobile item both go under Cell Phone, one per line. The country has no address field and
        // goes to Other. The year-omitting BDAY becomes --05-17. PRODID, PHOTO and the unknown
        // property leave no text.
        QTest::newRow("iPhone 3.0: groups with X-ABLabel, TYPE lists, a birthday without a year, LF only")
            << QByteArray("BEGIN:VCARD\nVERSION:3.0\nPRODID:-//Apple Inc.//iPhone OS 17.0//EN\nN:Appleseed;Johnny;;;\n"
                          "FN:Johnny Appleseed\nitem1.TEL;type=pref:+1 555 0199\nitem1.X-ABLabel:Summer house\n"
                          "TEL;type=CELL;type=VOICE;type=pref:+1 555 0100\nitem2.TEL:555 0111\nitem2.X-ABLabel:_$!<Mobile>!$_\n"
                          "item3.ADR;type=HOME;type=pref:;;1 Infinite Loop;Cupertino;CA;95014;United States\n"
                          "EMAIL;type=INTERNET;type=HOME;type=pref:johnny@example.com\n"
                          "BDAY;X-APPLE-OMIT-YEAR=1604:1604-05-17\nX-UNKNOWN-THING:ignored\n"
                          "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD\n AAAAAAAAAA\nEND:VCARD\n")
            << "Appleseed, Johnny" << phones({}, "+1 555 0100") .replace("Cell Phone: +1 555 0100", "Cell Phone:\r\n+1 555 0100\r\n555 0111")
            << lines({"", "Address: 1 Infinite Loop", "", "City: Cupertino", "", "State: CA", "", "Zip: 95014", "",
                      "Email: johnny@example.com"})
            << lines({"", "BirthDay: --05-17", "", "Anniversry:", "", "Other:", "Summer house: +1 555 0199",
                      "Country: United States", "", "Notes:"});
        // Only Apple's own labels of a kind ("_$!<Mobile>!$_") say the kind; a user's label
        // that reads like one ("Cell: +49 ..." written under Other:) stays a label.
        QTest::newRow("a user's label is kept, even one that reads as a kind")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Fax Office\r\nitem1.TEL:030 1\r\nitem1.X-ABLabel:Business Fax\r\n"
                          "item2.TEL:030 2\r\nitem2.X-ABLabel:Fax\r\nitem3.TEL:030 3\r\nitem3.X-ABLabel:Cell\r\n"
                          "item4.TEL:030 4\r\nitem4.X-ABLabel:_$!<Mobile>!$_\r\nEND:VCARD\r\n")
            << "Fax Office" << QString(phones({})).replace("Cell Phone:", "Cell Phone: 030 4") << noAddress
            << lines({"", "BirthDay:", "", "Anniversry:", "", "Other:", "Business Fax: 030 1", "Fax: 030 2", "Cell: 030 3", "",
                      "Notes:"});
        // The "tel:" scheme is dropped from the URI value, the quoted "work,voice" list picks Work
        // Phone, "19750304" becomes 1975-03-04 and "--0612" becomes --06-12. VERSION after the
        // other properties is still accepted.
        QTest::newRow("vCard 4.0: quoted TYPE list, tel: URIs, lower-case names, VERSION last, CR only")
            << QByteArray("begin:vcard\rfn:Ana Lima\rtel;value=uri;type=\"work,voice\":tel:+55-11-5555-0100\r"
                          "tel;type=fax:+55 11 5555 0101\rbday:19750304\ranniversary:--0612\rversion:4.0\rend:vcard\r")
            << "Ana Lima"
            << lines({"", "Home Phone:", "", "Cell Phone:", "", "Work Phone: +55-11-5555-0100", "", "Pager:", "",
                      "Fax: +55 11 5555 0101"})
            << noAddress << lines({"", "BirthDay: 1975-03-04", "", "Anniversry: --06-12", "", "Other:", "", "Notes:"});
        // The bytes are not valid UTF-8, and the expected texts are those bytes read as
        // Windows-1252. The folded FN continues after its leading space, and N supplies the
        // entry's name in "Last, First" form.
        QTest::newRow("Windows-1252, not UTF-8, with a byte-order mark-less folded name")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Fran\xe7ois Gr\r\n \xfc\x6e\r\nN:Gr\xfcn;Fran\xe7ois\r\n"
                          "NOTE:5 \x80 each\r\nEND:VCARD\r\n")
            << QStringLiteral("Grün, François") << phones({}) << noAddress << notesWith({}, {}, QStringLiteral("5 € each"));
        // The byte-order mark is skipped. The HOME address fills the address fields, and its
        // escaped "\n" becomes a second street line. The WORK address and the ORG parts go to
        // Other, joined with ", ". A BDAY that is not a date stays as text, and the NOTE escapes
        // are undone.
        QTest::newRow("byte-order mark, escapes, a free-text birthday, a second address and an organisation")
            << QByteArray("\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Doe\\, Jane\r\nN:Doe;Jane;;;\r\n"
                          "ADR;TYPE=WORK:;;9 Work St;Town;;;\r\nADR;TYPE=HOME:;;1 Home Rd\\nFlat 2;Springfield;IL;62704;\r\n"
                          "ORG:Acme;Sales\r\nBDAY:sometime in May\r\nNOTE:a\\;b\\\\c\r\nEND:VCARD\r\n")
            << "Doe, Jane" << phones({})
            << lines({"", "Address:", "1 Home Rd", "Flat 2", "", "City: Springfield", "", "State: IL", "", "Zip: 62704", "", "Email:"})
            << lines({"", "BirthDay: sometime in May", "", "Anniversry:", "", "Other:", "Company: Acme, Sales",
                      "Work Address: 9 Work St, Town", "", "Notes: a;b\\c"});
        // Without FN, N gives "Last, First". A TEL of no kind has no caption of its own and goes
        // to Other as "Phone:", while WORK;FAX still lands under Fax.
        QTest::newRow("no FN: the name from N, Last, First; a number of no kind")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ng;Mai\r\nTEL:555 0123\r\nTEL;WORK;FAX:555 0124\r\nEND:VCARD\r\n")
            << "Ng, Mai" << lines({"", "Home Phone:", "", "Cell Phone:", "", "Work Phone:", "", "Pager:", "", "Fax: 555 0124"})
            << noAddress << notesWith({}, "Phone: 555 0123", {});
        // QUOTED-PRINTABLE appears as a bare parameter, without "ENCODING=". The decoded byte is
        // read in the named CHARSET.
        QTest::newRow("QUOTED-PRINTABLE in Windows-1252 by its CHARSET")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=WINDOWS-1252;QUOTED-PRINTABLE:Ren=E9e\r\nEND:VCARD\r\n")
            << QStringLiteral("Renée") << phones({}) << noAddress << noNotes;
    }

    void fixtures()
    {
        QFETCH(QByteArray, vcf);
        // Whole, and in pieces of a few bytes, which may cut a line end or a character in two.
        for (qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(7)}) {
            QString error;
            const std::vector<Contact> contacts = readCards(vcf, piece, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // Every piece size must give exactly one contact with the same texts.
            QCOMPARE(contacts.size(), size_t(1));
            // Comparison goes through EntryFromContact, so these rows test the reader and the
            // mapping into the templates together.
            const PhoneEntry entry = EntryFromContact(contacts[0]);
            QTEST(entry.Name, "name");
            QTEST(entry.Phones, "phonesText");
            QTEST(entry.Address, "addressText");
            QTEST(entry.Notes, "notesText");
        }
    }

    void manyCardsAndAnEmbeddedOne()
    {
        // The AGENT value is a whole nested card. It must neither become a contact of its own nor
        // end "One" early. A blank line between cards is allowed.
        const QByteArray vcf("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:One\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Agent\r\nEND:VCARD\r\n"
                             "END:VCARD\r\n\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Two\r\nEND:VCARD\r\n");
        const std::vector<Contact> contacts = readCards(vcf);
        QCOMPARE(contacts.size(), size_t(2));
        QCOMPARE(contacts[0].formattedName, "One");
        QCOMPARE(contacts[1].formattedName, "Two");
    }

    void bookTextsComeBackWhole()
    {
        const std::vector<Contact> contacts =
            readCards(WriteVCards({ContactFromEntry({"A, B", "odd\nline", "", "\r\nHome Phone: 1\r\n"})}));
        QCOMPARE(contacts.size(), size_t(1));
        // The whole entry must come back exactly, including the LF in the address and the CR LF
        // pairs in the phones.
        QCOMPARE(EntryFromContact(contacts[0]), (PhoneEntry{"A, B", "odd\nline", "", "\r\nHome Phone: 1\r\n"}));
    }

    void badInput_data()
    {
        QTest::addColumn<QByteArray>("vcf");
        QTest::addColumn<QString>("error");
        // The only card lacks END:VCARD.
        QTest::newRow("cut short") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\n")
                                   << "It ends inside its first contact card, which is cut short.";
        // Card 1 is complete, while card 2 lacks END:VCARD and even its final line end. The
        // message counts cards from 1.
        QTest::newRow("second card cut short")
            << QByteArray("BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:B")
            << "It ends inside a contact card, the one after card 1, which is cut short.";
    }
    void badInput()
    {
        QFETCH(QByteArray, vcf);
        QString error;
        // An error discards every card, including the complete first one.
        QVERIFY(readCards(vcf, 0, &error).empty());
        QTEST(error, "error");
    }

    // A line that never ends is refused once it passes what any card could need, without
    // holding the rest.
    void endlessLineRefused()
    {
        VCardReader reader;
        // The opening lines are accepted. The NOTE value then never meets a line end.
        QVERIFY(reader.feed("BEGIN:VCARD\r\nNOTE:"));
        const QByteArray piece(1024 * 1024, 'x');
        bool ok = true;
        int pieces = 0;
        // The cap of 100 pieces keeps the test finite if the reader never refuses.
        while (ok && pieces < 100) {
            ok = reader.feed(piece);
            ++pieces;
        }
        QVERIFY(!ok);
        // The refusal must come by the piece that crosses MaxCardBytes, with one piece of slack
        // for rounding, rather than after all 100 MiB are held.
        QVERIFY(pieces <= VCardReader::MaxCardBytes / piece.size() + 1);
        // The message states the limit in MB.
        QVERIFY(reader.error().contains("MB"));
    }

    void recognised_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("vcard");
        QTest::newRow("plain") << QByteArray("BEGIN:VCARD\r\n") << true;
        // A byte-order mark, blank lines of either ending and lower case are all passed over
        // before "begin:vcard".
        QTest::newRow("byte-order mark, blank lines, lower case") << QByteArray("\xEF\xBB\xBF\r\n\nbegin:vcard\n") << true;
        QTest::newRow("CSV") << QByteArray("First Name,Last Name\r\n") << false;
        // Empty input is not taken as a vCard.
        QTest::newRow("empty") << QByteArray() << false;
    }
    void recognised()
    {
        QFETCH(QByteArray, bytes);
        QTEST(LooksLikeVCard(bytes), "vcard");
    }
};

QTEST_GUILESS_MAIN(TestVCardImport)
#include "test_vcard_import.moc"
