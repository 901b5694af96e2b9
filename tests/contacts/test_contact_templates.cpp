// Entries and contacts: the captions of the editor's templates read as fields, and contacts
// written into the templates as if typed into the editor.

#include "ContactTestTexts.h"

#include "contacts/ContactTemplates.h"
#include "book/EntryTemplates.h"

#include <QtTest>

class TestContactTemplates : public QObject
{
    Q_OBJECT

private slots:
    // Rows split a name at its first comma: "Smith, John, Jr." gives family "Smith" and given
    // "John, Jr.", the blank after that comma dropped. With no comma the whole name becomes the
    // family name and the given name stays empty.
    void nameSplit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("given");
        QTest::newRow("Last, First") << "Smith, John" << "Smith" << "John";
        QTest::newRow("no comma: the whole name is the family") << "John Smith" << "John Smith" << "";
        QTest::newRow("two commas: the first splits") << "Smith, John, Jr." << "Smith" << "John, Jr.";
        QTest::newRow("empty") << "" << "" << "";
    }
    // In every row formattedName keeps the name exactly as typed; only the two parts are derived
    // from it.
    void nameSplit()
    {
        QFETCH(QString, name);
        const Contact contact = ContactFromEntry({name, {}, {}, {}});
        QCOMPARE(contact.formattedName, name);
        QTEST(contact.familyName, "family");
        QTEST(contact.givenName, "given");
    }

    // An entry is blank when it holds nothing but the untouched templates and white space; any
    // typed value, even one outside the templates, makes it non-blank.
    void blankEntries_data()
    {
        QTest::addColumn<PhoneEntry>("entry");
        QTest::addColumn<bool>("blank");
        using namespace EntryTemplates;
        QTest::newRow("nothing at all") << PhoneEntry{} << true;
        QTest::newRow("untouched templates") << PhoneEntry{"", AddressTemplate, NotesTemplate, PhoneTemplate} << true;
        // Blanks in the name and a trailing line of blanks after the address template still count
        // as blank.
        QTest::newRow("blanks typed into the templates")
            << PhoneEntry{" ", AddressTemplate + "   \r\n", NotesTemplate, PhoneTemplate} << true;
        QTest::newRow("a name") << PhoneEntry{"A", AddressTemplate, NotesTemplate, PhoneTemplate} << false;
        QTest::newRow("a number") << PhoneEntry{"", AddressTemplate, NotesTemplate, phones("1")} << false;
        // There are no templates here, yet a single line under no caption is enough to make the
        // entry non-blank.
        QTest::newRow("a line under no caption") << PhoneEntry{"", "x", {}, {}} << false;
        QTest::newRow("something under Other") << PhoneEntry{"", {}, lines({"Other:", "x"}), {}} << false;
    }
    void blankEntries()
    {
        QFETCH(PhoneEntry, entry);
        QTEST(IsBlankEntry(entry), "blank");
    }

    // A contact fills the templates as the user would have typed it: one-line values on the
    // caption's line, longer ones below it, what has no caption under "Other:".
    void contactFillsTheTemplates()
    {
        Contact contact;
        contact.formattedName = "Doe, Jane";
        // The two Cell numbers share one "Cell Phone:" caption, each on its own line below it. The
        // Other kind labelled "Main" goes under "Other:" as "Main: 555 0103", ahead of the
        // contact's others.
        contact.phones = {{ContactPhone::Kind::Home, {}, "+1 555 0100"},
                          {ContactPhone::Kind::Cell, {}, "555 0101"},
                          {ContactPhone::Kind::Cell, {}, "555 0102"},
                          {ContactPhone::Kind::Other, "Main", "555 0103"}};
        // A street of two lines goes below "Address:", while the one-line city stays on its
        // caption's line.
        contact.street = "1 Long Rd\nFlat 2";
        contact.city = "Springfield";
        contact.emails = {"jane@example.com"};
        contact.birthday = "1980-05-17";
        contact.notes = "first\nsecond";
        contact.others = {{"Company", "Acme"}};
        const PhoneEntry entry = EntryFromContact(contact);
        QCOMPARE(entry.Name, "Doe, Jane");
        QCOMPARE(entry.Phones, lines({"", "Home Phone: +1 555 0100", "", "Cell Phone:", "555 0101", "555 0102", "",
                                      "Work Phone:", "", "Pager:", "", "Fax:"}));
        QCOMPARE(entry.Address, lines({"", "Address:", "1 Long Rd", "Flat 2", "", "City: Springfield", "", "State:", "",
                                       "Zip:", "", "Email: jane@example.com"}));
        QCOMPARE(entry.Notes, lines({"", "BirthDay: 1980-05-17", "", "Anniversry:", "", "Other:", "Main: 555 0103",
                                     "Company: Acme", "", "Notes:", "first", "second"}));
    }

    void emptyContactGivesTheTemplates()
    {
        // A contact with every field empty gives back exactly the three templates and an empty
        // name.
        const PhoneEntry entry = EntryFromContact(Contact{});
        QCOMPARE(entry, (PhoneEntry{"", EntryTemplates::AddressTemplate, EntryTemplates::NotesTemplate,
                                    EntryTemplates::PhoneTemplate}));
    }

    // Rows: family and given names together give "family, given" even when a formatted name is
    // present. Without both parts the formatted name is used, and with no formatted name whichever
    // part exists.
    void nameFromItsParts_data()
    {
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("name");
        QTest::newRow("family and given names before the formatted name") << "Jane Doe" << "Doe" << "Jane" << "Doe, Jane";
        QTest::newRow("the formatted name without both parts") << "Jane Doe" << "" << "Jane" << "Jane Doe";
        QTest::newRow("Last, First without one") << "" << "Doe" << "Jane" << "Doe, Jane";
        QTest::newRow("a given name alone") << "" << "" << "Jane" << "Jane";
        // The CR LF pair becomes a single blank, not two.
        QTest::newRow("a line break becomes a blank, as in the editor") << "Jane\r\nDoe" << "" << "" << "Jane Doe";
    }
    void nameFromItsParts()
    {
        Contact contact;
        QFETCH(QString, formatted);
        contact.formattedName = formatted;
        QFETCH(QString, family);
        contact.familyName = family;
        QFETCH(QString, given);
        contact.givenName = given;
        QTEST(EntryFromContact(contact).Name, "name");
    }

    // An entry typed from the templates comes back the same through its fields alone.
    void typedEntryComesBackThroughItsFields()
    {
        const PhoneEntry typed{"Smith, John",
                               lines({"", "Address: 12 Elm St", "", "City: Springfield", "", "State: IL", "", "Zip: 62704",
                                      "", "Email: john@example.com"}),
                               lines({"", "BirthDay: 1980-05-17", "", "Anniversry:", "", "Other:", "", "Notes:", "likes tea",
                                      "and cake"}),
                               phones("+1 555 0100", "555 0101")};
        Contact contact = ContactFromEntry(typed);
        // Without the entry the contact carries, EntryFromContact must rebuild the text from the
        // fields. contactCarryingItsEntryGivesItBack shows the carried entry coming back
        // unchanged.
        contact.exact.reset();
        // Only the phone and address texts are held to the typed ones here; the name and notes are
        // not compared.
        QCOMPARE(EntryFromContact(contact).Phones, typed.Phones);
        QCOMPARE(EntryFromContact(contact).Address, typed.Address);
    }

    void contactCarryingItsEntryGivesItBack()
    {
        // Text in no template's shape, an empty notes text and a lone CR come back byte for byte,
        // which only the carried entry can give.
        const PhoneEntry entry{"x", "odd\ntext", "", "\r"};
        QCOMPARE(EntryFromContact(ContactFromEntry(entry)), entry);
    }
};

QTEST_GUILESS_MAIN(TestContactTemplates)
#include "test_contact_templates.moc"
