// Every trip is a fixed point: an entry that went out through a format and came back
// without the book's own texts (X-TAVORINE-*) comes back the same from a second trip, and
// no word of its texts is lost on the way.

#include "ContactTestTexts.h"

#include "contacts/ContactTemplates.h"
#include "contacts/CsvContacts.h"
#include "contacts/VCardReader.h"
#include "contacts/VCardWriter.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

enum class Format { VCard, GoogleCsv, OutlookCsv };

std::vector<Contact> readBack(const std::vector<Contact> &contacts, Format format)
{
    if (format == Format::VCard) {
        VCardReader reader;
        if (!reader.feed(WriteVCards(contacts)) || !reader.finish())
            qWarning("%s", qPrintable(reader.error()));
        return reader.takeContacts();
    }
    CsvContacts read = ReadCsvContacts(WriteCsvContacts(contacts, format == Format::GoogleCsv ? CsvFlavour::Google : CsvFlavour::Outlook));
    if (!read.error.isEmpty())
        qWarning("%s", qPrintable(read.error));
    return std::move(read.contacts);
}

PhoneEntry trip(const PhoneEntry &entry, Format format)
{
    Contact contact = ContactFromEntry(entry);
    contact.exact.reset(); // as another program passes the card on without them
    const std::vector<Contact> back = readBack({contact}, format);
    return back.size() == 1 ? EntryFromContact(back.front()) : PhoneEntry{"(lost)", {}, {}, {}};
}

// The words of an entry's texts, without the templates' captions, which an untouched
// template line need not keep.
QStringList wordsOf(const PhoneEntry &entry)
{
    static const QRegularExpression nonWord(QStringLiteral("[^\\w@.+-]+"));
    static const QStringList captionWords = {"Home", "Phone", "Cell", "Work", "Pager", "Fax", "Address", "City",
                                             "State", "Zip", "Email", "BirthDay", "Anniversry", "Other", "Notes"};
    QStringList words;
    for (const QString &word : (entry.Name + ' ' + entry.Phones + ' ' + entry.Address + ' ' + entry.Notes).split(nonWord, Qt::SkipEmptyParts)) {
        if (!captionWords.contains(word))
            words.append(word);
    }
    return words;
}

} // namespace

Q_DECLARE_METATYPE(Format)

class TestContactRoundTrips : public QObject
{
    Q_OBJECT

private slots:
    void secondTripChangesNothing_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<PhoneEntry>("entry");
        const std::pair<const char *, PhoneEntry> entries[] = {
            {"typed into every template",
             {"Smith, John",
              lines({"", "Address: 12 Elm St", "", "City: Springfield", "", "State: IL", "", "Zip: 62704", "", "Email: john@example.com"}),
              lines({"", "BirthDay: 1980-05-17", "", "Anniversry: 2005-06-01", "", "Other: Company: Acme", "", "Notes:", "likes tea", "", "and cake"}),
              lines({"", "Home Phone: 555-0100", "", "Cell Phone: 555-0101", "", "Work Phone: 555-0102", "", "Pager: 555-0103", "", "Fax: 555-0104"})}},
            {"free text under no caption",
             {"Grandma", lines({"12 Elm St", "", "back door"}), lines({"Golf on Sundays", "", "Notes: Notes: twice"}),
              lines({"555-0101", "Mom: 555-0102", "call after 6"})}},
            {"several numbers and addresses on a line, with notes",
             {"Lee, Ann", lines({"", "Email: a@x.example, b@y.example (work)"}), {},
              lines({"", "Cell Phone: 555-1112 (Ann), 555-1113 (Bob); 555-1114 / 555-1115"})}},
            {"a company and a birthday without a year",
             {"Acme Plumbing, Inc.", {}, lines({"", "BirthDay: --03-05", "", "Other:", "Web: https://acme.example", "Zweithandy: 0171 555"}), {}}},
            {"captions below Notes, empty lines inside",
             {"Notes, Many", lines({"", "Address:", "1 Long Rd", "", "Flat 2"}),
              lines({"", "Notes:", "Other: not a field", "", "BirthDay: soon", "Email: none"}), {}}},
            {"numbers with more after them",
             {"Lee, Ann", {}, lines({"", "Other:", "Zweithandy: 555-0101, 2", "Born: 1970, Paris"}), lines({"555-0102, ext 5"})}},
            {"dates that are no dates",
             {"Vague", {}, lines({"", "BirthDay: next spring", "", "Anniversry: 2/30/2001", "", "Other:", "", "Notes: hi"}), {}}},
        };
        for (const auto &[format, name] : {std::pair(Format::VCard, "vCard"), std::pair(Format::GoogleCsv, "Google CSV"),
                                            std::pair(Format::OutlookCsv, "Outlook CSV")}) {
            for (const auto &[tag, entry] : entries)
                QTest::addRow("%s: %s", name, tag) << format << entry;
        }
    }
    void secondTripChangesNothing()
    {
        QFETCH(Format, format);
        QFETCH(PhoneEntry, entry);
        const PhoneEntry once = trip(entry, format);
        QCOMPARE(trip(once, format), once);
        const QStringList after = wordsOf(once);
        for (const QString &word : wordsOf(entry)) {
            if (format == Format::OutlookCsv && word.startsWith("--"))
                continue; // Outlook has no date without a year: it is kept in words in the notes
            QVERIFY2(after.contains(word), qPrintable(word + " was lost:\n" + once.Name + "\n" + once.Phones + once.Address + once.Notes));
        }
        QVERIFY2(!once.Notes.contains("Notes: Notes: Notes:"), qPrintable(once.Notes));
    }

    // A phone's number with a pause or an extension after a comma stays a phone's number,
    // with its label; a line that only begins with digits stays what it was.
    void numbersWithAdditionsStayNumbers()
    {
        const Contact contact = ContactFromEntry({"Lee, Ann", {}, lines({"", "Other:", "Zweithandy: 555-0101, 2", "Born: 1970, Paris"}),
                                                  lines({"555-0102, ext 5"})});
        QStringList numbers;
        for (const ContactPhone &phone : contact.phones)
            numbers.append(phone.label + '=' + phone.number);
        QCOMPARE(numbers, QStringList({"=555-0102, ext 5", "Zweithandy=555-0101, 2"}));
        QCOMPARE(contact.others.size(), size_t(1));
        QCOMPARE(contact.others.front().second, QString("1970, Paris"));
    }

    // A field under Other: whose label names a kind of phone ("Cell: +49 30 1") and whose
    // value reads as a number goes out as a labelled number and comes back as it was, not
    // as that kind's phone; a date of no year is no number. Google's CSV has one column for
    // a number's kind and its label alike, so there the first trip may make it that phone.
    void labelsThatNameAKindStayLabels_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<bool>("keptAsLabel");
        QTest::newRow("vCard") << Format::VCard << true;
        QTest::newRow("Google CSV") << Format::GoogleCsv << false;
        QTest::newRow("Outlook CSV") << Format::OutlookCsv << true;
    }
    void labelsThatNameAKindStayLabels()
    {
        QFETCH(Format, format);
        QFETCH(bool, keptAsLabel);
        const PhoneEntry entry{"Lee, Ann", {}, lines({"", "Other:", "Cell: +49 30 1", "Work: 555-0101", "Born: --06-15"}), {}};
        const PhoneEntry once = trip(entry, format);
        for (const char *field : {"Cell: +49 30 1", "Work: 555-0101", "Born: --06-15"}) {
            if (keptAsLabel || field[0] == 'B')
                QVERIFY2(once.Notes.contains(field), qPrintable(once.Phones + once.Notes));
        }
        QCOMPARE(trip(once, format), once);
    }

    // An entry written from the templates needs none of the book's own texts.
    void templatesNeedNoTexts()
    {
        const PhoneEntry typed{"Smith, John", lines({"", "Address: 12 Elm St", "", "City: Springfield", "", "State:", "", "Zip:", "", "Email: a@x.example"}),
                               lines({"", "BirthDay: 1980-05-17", "", "Anniversry:", "", "Other:", "", "Notes: likes tea"}),
                               phones("555-0100", "555-0101")};
        const Contact contact = ContactFromEntry(typed);
        QVERIFY(!contact.exact);
        QCOMPARE(trip(typed, Format::VCard), typed);
    }
};

QTEST_GUILESS_MAIN(TestContactRoundTrips)
#include "test_contact_round_trips.moc"
