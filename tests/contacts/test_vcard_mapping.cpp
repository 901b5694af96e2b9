// What a foreign card's properties become in an entry, and what an import says it left out.

#include "contacts/ContactExchange.h"
#include "contacts/ContactTemplates.h"
#include "contacts/VCardReader.h"
#include "contacts/VCardWriter.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

std::vector<Contact> read(const QByteArray &vcf)
{
    VCardReader reader;
    if (!reader.feed(vcf) || !reader.finish())
        qWarning("%s", qPrintable(reader.error()));
    return reader.takeContacts();
}

QByteArray card(const QByteArray &properties)
{
    // Wraps CR LF-terminated properties in a 3.0 card named "Someone", so a row where N cannot
    // name the entry expects "Someone".
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Someone\r\n" + properties + "END:VCARD\r\n";
}

} // namespace

class TestVCardMapping : public QObject
{
    Q_OBJECT

private slots:
    void propertiesBecomeLines_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("line"); // in one of the entry's texts, or the name
        // With both family and given parts, N overrides FN as "Last, First"; with the given part
        // alone, FN stays.
        QTest::newRow("N with both parts names the entry") << QByteArray("N:Müller;Jürgen;;;\r\n") << "Müller, Jürgen";
        QTest::newRow("N with one part leaves FN") << QByteArray("N:;Jürgen;;;\r\n") << "Someone";
        // A TEL parameter starting with "X-" is kept as the label, without that prefix.
        QTest::newRow("a custom label kept") << QByteArray("TEL;X-Zweithandy:0171 555\r\n") << "Zweithandy: 0171 555";
        QTest::newRow("a label of Apple's") << QByteArray("item1.TEL:555 0101\r\nitem1.X-ABLabel:Summer house\r\n")
                                          << "Summer house: 555 0101";
        // The TYPE decides the caption, and the Apple label is kept after the number in
        // parentheses.
        QTest::newRow("a note on a number of a kind")
            << QByteArray("item1.TEL;TYPE=CELL:555 0101\r\nitem1.X-ABLabel:Ann\r\n") << "Cell Phone: 555 0101 (Ann)";
        QTest::newRow("a bare fax is a fax") << QByteArray("TEL;TYPE=FAX:555 0199\r\n") << "Fax: 555 0199";
        QTest::newRow("related names") << QByteArray("item1.X-ABRELATEDNAMES:Ann\r\nitem1.X-ABLabel:_$!<Spouse>!$_\r\n")
                                       << "Spouse: Ann";
        QTest::newRow("RELATED") << QByteArray("RELATED;TYPE=friend:Bob\r\n") << "Related: Bob";
        QTest::newRow("nickname") << QByteArray("NICKNAME:Bobby\r\n") << "Nickname: Bobby";
        QTest::newRow("categories") << QByteArray("CATEGORIES:Family,Golf\r\n") << "Categories: Family,Golf";
        QTest::newRow("organisation") << QByteArray("ORG:Acme;Sales\r\n") << "Company: Acme, Sales";
        QTest::newRow("title") << QByteArray("TITLE:Boss\r\n") << "Title: Boss";
        QTest::newRow("IMPP") << QByteArray("IMPP:xmpp:a@example.com\r\n") << "IM: xmpp:a@example.com";
        QTest::newRow("X-AIM") << QByteArray("X-AIM:abc\r\n") << "AIM: abc";
        QTest::newRow("web page") << QByteArray("URL:https://example.com\r\n") << "Web: https://example.com";
        QTest::newRow("a birthday without a year, as Google writes it") << QByteArray("BDAY:--03-05\r\n") << "BirthDay: --03-05";
        QTest::newRow("Evolution's anniversary") << QByteArray("X-EVOLUTION-ANNIVERSARY:2001-02-03\r\n") << "Anniversry: 2001-02-03";
        // Properties under this X- prefix are skipped, even one with nothing after the dash. The
        // NOTE after them is still read.
        QTest::newRow("an unknown X-TAVORINE- property is passed over")
            << QByteArray("X-TAVORINE-:x\r\nX-TAVORINE-SOMETHING:y\r\nNOTE:kept\r\n") << "Notes: kept";
    }
    void propertiesBecomeLines()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QString, line);
        const std::vector<Contact> contacts = read(card(properties));
        QCOMPARE(contacts.size(), size_t(1));
        const PhoneEntry entry = EntryFromContact(contacts.front());
        // All four texts are joined and only searched, so a row passes whichever text holds its
        // line. CR LF after the name keeps a match from running from the name into the phones.
        const QString all = entry.Name + "\r\n" + entry.Phones + entry.Address + entry.Notes;
        QVERIFY2(all.contains(line), qPrintable(all));
    }

    void whatNoTextHoldsIsCounted()
    {
        const std::vector<Contact> contacts =
            read(card("PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nLOGO:https://example.com/a.png\r\nSOUND:https://example.com/a.wav\r\n")
                 + card("KEY;ENCODING=b:AAAA\r\n"));
        ImportPlan plan;
        for (const Contact &contact : contacts) {
            plan.entries.push_back(EntryFromContact(contact));
            // Each contact's tally of dropped properties is summed into the plan.
            plan.leftOut += contact.leftOut;
        }
        QCOMPARE(ImportReport(plan, "a.vcf"), "Imported 2 contacts from a.vcf. Left out: 2 photos, 1 sound, 1 key.");
    }

    // No two cards of a file share a UID; each keeps its UID from one export to the next.
    void uidsUniqueAndStable()
    {
        // The same contact is later written three times in one file.
        const Contact same = ContactFromEntry({"Twin", {}, {}, {}});
        const Contact other = ContactFromEntry({"Other", {}, {}, {}});
        // The UIDs are read from the written text. \S+ stops before the CR.
        static const QRegularExpression uid("UID:(\\S+)");
        const auto uids = [](const QByteArray &vcf) {
            QStringList found;
            for (auto match = uid.globalMatch(QString::fromUtf8(vcf)); match.hasNext();)
                found.append(match.next().captured(1));
            return found;
        };
        const QStringList first = uids(WriteVCards({same, other, same, same}));
        QCOMPARE(first.size(), 4);
        // All four are distinct even for identical contacts, so repeats within one file get UIDs
        // of their own.
        QCOMPARE(QSet<QString>(first.begin(), first.end()).size(), 4);
        // A second write gives the same UIDs in the same order.
        QCOMPARE(uids(WriteVCards({same, other, same, same})), first);
    }
};

QTEST_GUILESS_MAIN(TestVCardMapping)
#include "test_vcard_mapping.moc"
