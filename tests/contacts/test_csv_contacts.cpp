// Google's and Outlook's CSV contacts files, written and read.

#include "TrickyContacts.h"

#include "contacts/CsvContacts.h"
#include "book/PhoneBookStore.h" // MaxEntries

#include <QtTest>

namespace {

// Gives Describe a lowercase word for each kind. The empty string after the switch is reached only
// for a value outside the enum's six kinds.
QString KindName(ContactPhone::Kind kind)
{
    switch (kind) {
    case ContactPhone::Kind::Home: return QStringLiteral("home");
    case ContactPhone::Kind::Cell: return QStringLiteral("cell");
    case ContactPhone::Kind::Work: return QStringLiteral("work");
    case ContactPhone::Kind::Pager: return QStringLiteral("pager");
    case ContactPhone::Kind::Fax: return QStringLiteral("fax");
    case ContactPhone::Kind::Other: return QStringLiteral("other");
    }
    return QString();
}

// Every field of the contact, one a line, so that a comparison shows which differs.
QString Describe(const Contact &c)
{
    // Every value is bracketed so that empty fields and trailing blanks show. Phones, e-mails and
    // others are listed in their stored order, so a change of order also fails a comparison.
    QStringList lines = {QStringLiteral("name [%1] family [%2] given [%3]").arg(c.formattedName, c.familyName, c.givenName)};
    for (const ContactPhone &phone : c.phones)
        lines << QStringLiteral("phone %1 [%2] [%3]").arg(KindName(phone.kind), phone.label, phone.number);
    lines << QStringLiteral("address [%1] [%2] [%3] [%4]").arg(c.street, c.city, c.region, c.postalCode);
    for (const QString &email : c.emails)
        lines << QStringLiteral("email [%1]").arg(email);
    lines << QStringLiteral("birthday [%1] anniversary [%2]").arg(c.birthday, c.anniversary);
    lines << QStringLiteral("notes [%1]").arg(c.notes);
    for (const auto &[label, value] : c.others)
        lines << QStringLiteral("other [%1] [%2]").arg(label, value);
    return lines.join(u'\n');
}

// One string per contact, so a failing QCOMPARE of the lists points to the contact that differs.
QStringList DescribeAll(const std::vector<Contact> &contacts)
{
    QStringList all;
    for (const Contact &contact : contacts)
        all << Describe(contact);
    return all;
}

// Builds a contact's names as the readers are expected to give them. Named("Grace Brewster",
// "Hopper") gives formatted "Hopper, Grace Brewster", family "Hopper" and given "Grace Brewster".
// With an empty family the single name becomes both the formatted and the family name, and the
// given name is cleared.
Contact Named(const QString &given, const QString &family)
{
    Contact c;
    c.givenName = given;
    c.familyName = family.isEmpty() ? given : family;
    c.formattedName = given.isEmpty() || family.isEmpty() ? given + family : family + QLatin1String(", ") + given;
    if (family.isEmpty())
        c.givenName.clear();
    return c;
}

// Prefixes the UTF-8 byte-order mark, which the expected writer output puts before its header.
QByteArray Utf8WithBom(const char *text)
{
    return QByteArray("\xEF\xBB\xBF") + text;
}

// Writes the UTF-16 byte-order mark, then each UTF-16 unit low byte first, so 'A' (0x0041) becomes
// 0x41, 0x00.
QByteArray Utf16LittleEndian(const QString &text)
{
    QByteArray bytes("\xFF\xFE");
    for (QChar c : text)
        bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
    return bytes;
}

// The current Google header, with two numbered groups each for phones and addresses plus Event,
// Website and Custom Field groups, so the reader has to handle repeated groups. Its lines end in
// CR LF.
const char GoogleHeader[] =
    "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last Name,Name Prefix,"
    "Name Suffix,Nickname,File As,Organization Name,Organization Title,Organization Department,Birthday,Notes,"
    "Photo,Labels,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,"
    "Phone 2 - Value,Address 1 - Label,Address 1 - Formatted,Address 1 - Street,Address 1 - City,"
    "Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,"
    "Address 1 - Extended Address,Address 2 - Label,Address 2 - Formatted,Address 2 - Street,Address 2 - City,"
    "Address 2 - PO Box,Address 2 - Region,Address 2 - Postal Code,Address 2 - Country,"
    "Address 2 - Extended Address,Event 1 - Label,Event 1 - Value,Website 1 - Label,Website 1 - Value,"
    "Custom Field 1 - Label,Custom Field 1 - Value\r\n";

// The older Google naming: "Given Name", "Family Name", "Additional Name" and "- Type" in place of
// "- Label". Lines end in LF alone.
const char OlderGoogleHeader[] =
    "Name,Given Name,Additional Name,Family Name,Yomi Name,Given Name Yomi,Additional Name Yomi,Family Name Yomi,"
    "Name Prefix,Name Suffix,Initials,Nickname,Short Name,Maiden Name,Birthday,Gender,Location,"
    "Billing Information,Directory Server,Mileage,Occupation,Hobby,Sensitivity,Priority,Subject,Notes,Language,"
    "Photo,Group Membership,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,"
    "Phone 2 - Value,Address 1 - Type,Address 1 - Formatted,Address 1 - Street,Address 1 - City,"
    "Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,"
    "Address 1 - Extended Address,Organization 1 - Type,Organization 1 - Name,Organization 1 - Title\n";

// Every column name is quoted, and there are far more columns than the writer emits (Title,
// Company, Business ones), so only the reader meets them.
const char OutlookHeader[] =
    "\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Suffix\",\"Company\",\"Department\",\"Job Title\","
    "\"Business Street\",\"Business City\",\"Business State\",\"Business Postal Code\",\"Business Country/Region\","
    "\"Home Street\",\"Home Street 2\",\"Home City\",\"Home State\",\"Home Postal Code\",\"Home Country/Region\","
    "\"Business Fax\",\"Business Phone\",\"Home Fax\",\"Home Phone\",\"Mobile Phone\",\"Other Phone\",\"Pager\","
    "\"Anniversary\",\"Birthday\",\"E-mail Address\",\"E-mail Type\",\"E-mail Display Name\",\"E-mail 2 Address\","
    "\"Gender\",\"Initials\",\"Notes\",\"Priority\",\"Private\",\"Sensitivity\",\"Web Page\"\r\n";

} // namespace

class TestCsvContacts : public QObject
{
    Q_OBJECT

private slots:
    // The header and quoting, byte for byte, for a contact whose fields need quotes.
    void writesTheFlavoursHeaderAndQuotes_data()
    {
        QTest::addColumn<CsvFlavour>("flavour");
        QTest::addColumn<QByteArray>("expected");
        // Google's writer emits one group each for e-mail, phone and address. The given name with
        // quotes has each quote doubled inside quotes, and File As "Doe, Jo ..." is quoted for its
        // comma too. The Cell number is written under the label "Mobile". The notes keep their CR
        // LF inside quotes, and the unused address columns stay empty.
        QTest::newRow("Google") << CsvFlavour::Google
                                << Utf8WithBom(
                                       "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,"
                                       "Phonetic Last Name,Name Prefix,Name Suffix,Nickname,File As,Organization Name,"
                                       "Organization Title,Organization Department,Birthday,Notes,Photo,Labels,"
                                       "E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value,"
                                       "Address 1 - Label,Address 1 - Formatted,Address 1 - Street,Address 1 - City,"
                                       "Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,"
                                       "Address 1 - Country,Address 1 - Extended Address\r\n"
                                       "\"Jo \"\"JJ\"\"\",,Doe,,,,,,,\"Doe, Jo \"\"JJ\"\"\",,,,1999-12-31,\"a,b\r\nc\",,,"
                                       "Home,jo@example.com,Mobile,555 0100,,,,,,,,,\r\n");
        // Outlook's writer uses fixed columns in its own order: Home, Mobile, Business, Pager,
        // Home Fax, Other Phone. The Cell number therefore lands fourth, under Mobile Phone, and
        // the notes come last.
        QTest::newRow("Outlook") << CsvFlavour::Outlook
                                 << Utf8WithBom(
                                        "First Name,Last Name,Home Phone,Mobile Phone,Business Phone,Pager,Home Fax,"
                                        "Other Phone,Home Street,Home City,Home State,Home Postal Code,E-mail Address,"
                                        "E-mail 2 Address,E-mail 3 Address,Birthday,Anniversary,Notes\r\n"
                                        "\"Jo \"\"JJ\"\"\",Doe,,555 0100,,,,,,,,,jo@example.com,,,1999-12-31,,\"a,b\r\nc\"\r\n");
    }
    void writesTheFlavoursHeaderAndQuotes()
    {
        QFETCH(CsvFlavour, flavour);
        QFETCH(QByteArray, expected);
        // Quotes in the given name force quoting in every column that repeats it.
        Contact c = Named(QStringLiteral("Jo \"JJ\""), QStringLiteral("Doe"));
        c.phones = {Phone(ContactPhone::Kind::Cell, QStringLiteral("555 0100"))};
        c.emails = {QStringLiteral("jo@example.com")};
        c.birthday = QStringLiteral("1999-12-31");
        // Both the comma and the CR LF have to force quoting, and the CR LF is written unchanged
        // inside the quotes.
        c.notes = QStringLiteral("a,b\r\nc");
        QCOMPARE(WriteCsvContacts({c}, flavour), expected);
    }

    // What the writer puts in a column the reader takes back into the same field; what
    // Outlook has no column for comes back from the notes.
    void readsBackWhatItWrote_data()
    {
        QTest::addColumn<CsvFlavour>("flavour");
        QTest::addColumn<QStringList>("expected");
        QStringList contacts;
        for (const TrickyContact &tricky : TrickyContacts()) {
            if (tricky.contact.formattedName.isEmpty())
                continue; // a row with nothing in it is no contact
            contacts << Describe(tricky.contact);
        }
        QTest::newRow("Google") << CsvFlavour::Google << contacts;

        // Outlook's expectation starts from the same contacts, with what Outlook's columns change
        // applied to each.
        for (const TrickyContact &tricky : TrickyContacts()) {
            Contact c = tricky.contact;
            if (c.formattedName.isEmpty())
                continue;
            // The notes expected back are the Notes value each tricky contact records for Outlook,
            // in place of its own notes.
            for (const auto &[column, value] : tricky.outlook) {
                if (column == u"Notes")
                    c.notes = value;
            }
            // The expected six phones follow Outlook's column order, and the number that fits no
            // column comes back as Other, labelled "Other Phone".
            if (c.phones.size() == 7) { // in the order of Outlook's columns; the second home number is its other phone
                c.phones = {Phone(ContactPhone::Kind::Home, "1"), Phone(ContactPhone::Kind::Cell, "4"),
                            Phone(ContactPhone::Kind::Work, "3"), Phone(ContactPhone::Kind::Pager, "5"),
                            Phone(ContactPhone::Kind::Fax, "6"), Phone(ContactPhone::Kind::Other, "2", "Other Phone")};
                // The written header has three e-mail columns, and this contact's last address is
                // expected not to come back.
                c.emails.removeLast();
            }
            // The anniversary and the other fields are expected empty in what is read back from
            // Outlook's file.
            c.anniversary.clear();
            c.others.clear();
            contacts << Describe(c);
        }
        // contacts holds Google's list followed by Outlook's. Both loops skip the same unnamed
        // contacts, so the halves are equal in length and mid(size / 2) is exactly Outlook's half.
        QTest::newRow("Outlook") << CsvFlavour::Outlook << contacts.mid(contacts.size() / 2);
    }
    void readsBackWhatItWrote()
    {
        QFETCH(CsvFlavour, flavour);
        QFETCH(QStringList, expected);
        // Unnamed tricky contacts are written too; reading them back must give no contact, because
        // the expected lists leave them out.
        std::vector<Contact> contacts;
        for (const TrickyContact &tricky : TrickyContacts())
            contacts.push_back(tricky.contact);
        const CsvContacts read = ReadCsvContacts(WriteCsvContacts(contacts, flavour));
        QCOMPARE(read.error, QString());
        QCOMPARE(DescribeAll(read.contacts), expected);
    }

    // Files as Google Contacts and Outlook write them.
    void readsOtherProgramsFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");

        {
            // Traced from the row: Middle Name joins First Name with a blank, e-mails split at "
            // ::: " into three, and "Mobile" with two values gives two Cell numbers. The Home
            // address, though second, fills street, city, region and code, with the extended
            // address joined to the street by CR LF. The Work address's formatted text, the
            // country, labels, website and custom field go to others. The photo does not appear.
            Contact c = Named(QStringLiteral("Grace Brewster"), QStringLiteral("Hopper"));
            c.birthday = QStringLiteral("1906-12-09");
            c.notes = QStringLiteral("line 1\nline 2");
            c.emails = {QStringLiteral("grace@navy.example"), QStringLiteral("g@example.com"), QStringLiteral("o@example.com")};
            c.phones = {Phone(ContactPhone::Kind::Cell, QStringLiteral("+1 555 0199")),
                        Phone(ContactPhone::Kind::Cell, QStringLiteral("+1 555 0198")),
                        Phone(ContactPhone::Kind::Other, QStringLiteral("555 0000"), QStringLiteral("Main"))};
            c.street = QStringLiteral("1 Main St\r\nSuite 4");
            c.city = QStringLiteral("Arlington");
            c.region = QStringLiteral("VA");
            c.postalCode = QStringLiteral("22201");
            c.anniversary = QStringLiteral("--06-15");
            c.others = {{QStringLiteral("Nickname"), QStringLiteral("Amazing Grace")},
                        {QStringLiteral("Organization Name"), QStringLiteral("US Navy")},
                        {QStringLiteral("Labels"), QStringLiteral("Navy")},
                        {QStringLiteral("Address (Work)"), QStringLiteral("2 Pentagon\nWashington DC 20301")},
                        {QStringLiteral("Address 2 - Country"), QStringLiteral("USA")},
                        {QStringLiteral("Website (Profile)"), QStringLiteral("https://example.com/grace")},
                        {QStringLiteral("Shoe size"), QStringLiteral("6")}};
            // A row with only an organization takes its name as formatted and family name and
            // keeps it as an other as well; its phone labelled Work becomes the Work kind.
            Contact company;
            company.formattedName = company.familyName = QStringLiteral("Acme Plumbing");
            company.phones = {Phone(ContactPhone::Kind::Work, QStringLiteral("555 0300"))};
            company.others = {{QStringLiteral("Organization Name"), QStringLiteral("Acme Plumbing")}};
            // The third data row holds commas and nothing else, so it gives no contact.
            QTest::newRow("Google, current header")
                << (QByteArray(GoogleHeader)
                    + "Grace,Brewster,Hopper,,,,,,Amazing Grace,,US Navy,,,1906-12-09,\"line 1\nline 2\",https://lh3.example/photo.jpg,"
                      "* myContacts ::: Navy,* Home,grace@navy.example ::: g@example.com ::: o@example.com,"
                      "Mobile,+1 555 0199 ::: +1 555 0198,Main,555 0000,"
                      "Work,\"2 Pentagon\nWashington DC 20301\",2 Pentagon,Washington,,DC,20301,,,"
                      "* Home,,1 Main St,Arlington,,VA,22201,USA,Suite 4,"
                      "Anniversary,--06-15,Profile,https://example.com/grace,Shoe size,6\r\n"
                      ",,,,,,,,,,Acme Plumbing,,,,,,* myContacts,,,Work,555 0300,,,,,,,,,,,,,,,,,,,,,,,,,\r\n"
                      ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\r\n")
                << QStringList{Describe(c), Describe(company)};
        }
        {
            // The Name column "John Q Public" is set aside for the parts: Given and Additional
            // names joined give "Public, John Q". "Work Fax" reads as Fax, "Mobile" as Cell, and
            // the formatted address becomes the street. The yearless birthday "--02-29" is kept as
            // it stands.
            Contact c = Named(QStringLiteral("John Q"), QStringLiteral("Public"));
            c.birthday = QStringLiteral("--02-29");
            c.emails = {QStringLiteral("john@example.com")};
            c.phones = {Phone(ContactPhone::Kind::Cell, QStringLiteral("555 0101")),
                        Phone(ContactPhone::Kind::Fax, QStringLiteral("555 0102"))};
            c.street = QStringLiteral("PO Box 7\nSpringfield");
            c.others = {{QStringLiteral("Initials"), QStringLiteral("J.Q.P.")},
                        {QStringLiteral("Organization 1 - Name"), QStringLiteral("Acme")},
                        {QStringLiteral("Organization 1 - Title"), QStringLiteral("Clerk")}};
            // A row with only the Name column fills formatted and family name. Its birthday is no
            // date, so it is kept as an other named "Birthday".
            Contact onlyName;
            onlyName.formattedName = onlyName.familyName = QStringLiteral("Cousin Itt");
            onlyName.others = {{QStringLiteral("Birthday"), QStringLiteral("sometime in May")}};
            QTest::newRow("Google, older header, LF line ends, no byte-order mark")
                << (QByteArray(OlderGoogleHeader)
                    + "John Q Public,John,Q,Public,,,,,,,J.Q.P.,,,,--02-29,,,,,,,,,,,,,,* My Contacts,"
                      "* Other,john@example.com,Mobile,555 0101,Work Fax,555 0102,"
                      "Home,\"PO Box 7\nSpringfield\",,,,,,,,Work,Acme,Clerk\n"
                      "Cousin Itt,,,,,,,,,,,,,,sometime in May,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\n")
                << QStringList{Describe(c), Describe(onlyName)};
        }
        {
            // Phones come back in the order of this header's columns, Business Fax first. Home
            // Street and Home Street 2 are joined by CR LF, and the M/D/Y dates are read into
            // year-month-day form. Initials, Gender, Priority, Private, Sensitivity and the e-mail
            // type and display name do not appear in the expected contact.
            Contact c = Named(QStringLiteral("Jürgen"), QStringLiteral("Müller"));
            c.phones = {Phone(ContactPhone::Kind::Fax, QStringLiteral("030 1")),
                        Phone(ContactPhone::Kind::Work, QStringLiteral("030 2")),
                        Phone(ContactPhone::Kind::Home, QStringLiteral("030 3")),
                        Phone(ContactPhone::Kind::Cell, QStringLiteral("0170 4")),
                        Phone(ContactPhone::Kind::Other, QStringLiteral("030 5"), QStringLiteral("Other Phone"))};
            c.street = QStringLiteral("Hauptstraße 1\r\nHinterhaus");
            c.city = QStringLiteral("Köln");
            c.postalCode = QStringLiteral("50667");
            c.emails = {QStringLiteral("j@example.de"), QStringLiteral("j2@example.de")};
            c.birthday = QStringLiteral("1970-05-10");
            c.anniversary = QStringLiteral("1999-10-13");
            c.notes = QStringLiteral("Préfère « le thé » – 5 €\r\n2nd line");
            c.others = {{QStringLiteral("Title"), QStringLiteral("Dr.")},
                        {QStringLiteral("Company"), QStringLiteral("Müller & Söhne")},
                        {QStringLiteral("Business City"), QStringLiteral("Bonn")},
                        {QStringLiteral("Home Country/Region"), QStringLiteral("Deutschland")},
                        {QStringLiteral("Web Page"), QStringLiteral("www.example.de")}};
            // The "0/0/00" dates give neither birthday nor anniversary, and the constant columns
            // add nothing, so only the first name remains, held as the family name.
            Contact empty;
            empty.formattedName = empty.familyName = QStringLiteral("Zed");
            // The row is written in Windows-1252 bytes, and its text must read back as the
            // expected contact's text.
            QTest::newRow("Outlook, English header, Windows-1252")
                << QByteArray(OutlookHeader)
                       + QByteArray("\"Dr.\",\"J\xFCrgen\",\"\",\"M\xFCller\",\"\",\"M\xFCller & S\xF6hne\",\"\",\"\","
                                    "\"\",\"Bonn\",\"\",\"\",\"\",\"Hauptstra\xDF" "e 1\",\"Hinterhaus\",\"K\xF6ln\",\"\","
                                    "\"50667\",\"Deutschland\",\"030 1\",\"030 2\",\"\",\"030 3\",\"0170 4\",\"030 5\","
                                    "\"\",\"10/13/1999\",\"5/10/1970\",\"j@example.de\",\"SMTP\","
                                    "\"J\xFCrgen M\xFCller (j@example.de)\",\"j2@example.de\",\"Unspecified\",\"J.M.\","
                                    "\"Pr\xE9" "f\xE8re \xAB le th\xE9 \xBB \x96 5 \x80\r\n2nd line\",\"Normal\",\"False\","
                                    "\"Normal\",\"www.example.de\"\r\n"
                                    "\"\",\"Zed\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                                    "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0/0/00\",\"0/0/00\",\"\",\"\",\"\",\"\","
                                    "\"Unspecified\",\"\",\"\",\"Normal\",\"False\",\"Normal\",\"\"\r\n")
                << QStringList{Describe(c), Describe(empty)};
        }
    }
    void readsOtherProgramsFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        const CsvContacts read = ReadCsvContacts(file);
        QCOMPARE(read.error, QString());
        QCOMPARE(DescribeAll(read.contacts), expected);
    }

    // A CSV file is taken for what its header row names, never for its file name.
    void knowsTheFlavourByItsHeader_data()
    {
        // An empty first name marks a file the reader must refuse. Otherwise the one contact's
        // formatted name is "Last, First", here "B, A".
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("firstName"); // of the one contact, when the header is known

        QTest::newRow("Google, names and a numbered group") << QByteArray("Last Name,First Name,Phone 1 - Value\r\nB,A,1\r\n") << "B, A";
        QTest::newRow("Google, older names") << QByteArray("Family Name,Given Name\r\nB,A\r\n") << "B, A";
        QTest::newRow("Outlook, names and its e-mail column") << QByteArray("First Name,Last Name,E-mail Address\r\nA,B,x@y\r\n") << "B, A";
        QTest::newRow("Outlook's columns alone") << QByteArray("First Name,Last Name,Home Phone\r\nA,B,1\r\n") << "B, A";
        QTest::newRow("header names quoted, with a byte-order mark") << Utf8WithBom("\"First Name\",\"Last Name\",\"Mobile Phone\"\r\nA,B,1\r\n") << "B, A";
        // This header holds the same three columns as "Outlook's columns alone", yet it is
        // refused, so the reader's decision rests on more than finding known names.
        QTest::newRow("Thunderbird") << QByteArray("First Name,Last Name,Display Name,Nickname,Primary Email,Home Phone\r\nA,B,A B,,a@b,1\r\n") << QString();
        // The German names are taken for Outlook as well.
        QTest::newRow("Outlook in German") << QByteArray("Vorname,Nachname,E-Mail-Adresse\r\nA,B,a@b\r\n") << "B, A";
        // With no header, the first row is read as one and names no known column.
        QTest::newRow("no header at all") << QByteArray("Ann Lee,555 0100,ann@example.com\r\n") << QString();
        QTest::newRow("a text file") << QByteArray("Dear Ann,\r\nthank you for the letter.\r\n") << QString();
    }
    void knowsTheFlavourByItsHeader()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, firstName);
        const CsvContacts read = ReadCsvContacts(file);
        if (firstName.isEmpty()) {
            QVERIFY(read.contacts.empty());
            // The refusal says what was expected.
            for (const char *column : {"\"First Name\"", "\"E-mail 1 - Value\"", "\"E-mail Address\"", "Google", "Outlook"})
                QVERIFY2(read.error.contains(QLatin1String(column)), qPrintable(read.error));
            return;
        }
        QCOMPARE(read.error, QString());
        QCOMPARE(read.contacts.size(), std::size_t(1));
        QCOMPARE(read.contacts[0].formattedName, firstName);
    }

    void readsQuotingAndLineEnds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("notes");
        // Each row's notes become one contact's notes, so the expected list also counts the
        // contacts.
        const QByteArray header = "First Name,Notes\r\n";
        QTest::newRow("CR LF inside quotes") << header + "A,\"one\r\ntwo\"\r\n" << QStringList{"one\r\ntwo"};
        QTest::newRow("commas and doubled quotes") << header + "A,\"a, \"\"b\"\", c\"\r\n" << QStringList{"a, \"b\", c"};
        QTest::newRow("LF line ends") << QByteArray("First Name,Notes\nA,x\nB,y\n") << QStringList{"x", "y"};
        // A lone CR ends a row just as LF and CR LF do.
        QTest::newRow("CR line ends") << QByteArray("First Name,Notes\rA,x\rB,y\r") << QStringList{"x", "y"};
        QTest::newRow("no line end after the last row") << header + "A,x" << QStringList{"x"};
        // Empty lines are skipped rather than read as empty contacts.
        QTest::newRow("empty lines between rows") << header + "\r\nA,x\r\n\r\n\r\nB,y\r\n" << QStringList{"x", "y"};
        // A quote inside an unquoted field is kept literally.
        QTest::newRow("a quote inside an unquoted field") << header + "A,5\" floppy\r\n" << QStringList{"5\" floppy"};
        // Text after a closing quote is appended, so "ab"cd reads as abcd.
        QTest::newRow("text after a closing quote") << header + "A,\"ab\"cd\r\n" << QStringList{"abcd"};
        // A row shorter than the header leaves the missing columns empty.
        QTest::newRow("a short row") << header + "A\r\n" << QStringList{""};
        // Neither semicolons nor backslashes are special; they come back unchanged.
        QTest::newRow("semicolons and backslashes") << header + "A,a;b\\c\\\\\r\n" << QStringList{"a;b\\c\\\\"};
        QTest::newRow("an empty quoted field") << header + "A,\"\"\r\n" << QStringList{""};
        // A Ctrl+Z after the last row is ignored instead of starting another row.
        QTest::newRow("Ctrl+Z at the end") << header + "A,x\r\n\x1A" << QStringList{"x"};
    }
    void readsQuotingAndLineEnds()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, notes);
        const CsvContacts read = ReadCsvContacts(file);
        QCOMPARE(read.error, QString());
        QStringList readNotes;
        for (const Contact &contact : read.contacts)
            readNotes << contact.notes;
        QCOMPARE(readNotes, notes);
    }

    void readsTheFilesEncoding_data()
    {
        QTest::addColumn<QByteArray>("file");
        // The same text in four encodings must give the same single contact.
        const QString text = QStringLiteral("First Name,Last Name,Notes\r\nJürgen,Müller,5 € – „gut“\r\n");
        QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("UTF-8 without one") << text.toUtf8();
        QTest::newRow("Windows-1252") << QByteArray("First Name,Last Name,Notes\r\nJ\xFCrgen,M\xFCller,5 \x80 \x96 \x84gut\x93\r\n");
        QTest::newRow("UTF-16 with a byte-order mark") << Utf16LittleEndian(text);
        // The check for UTF-8 reads the file in pieces of 64 KiB; a character may span two.
        QByteArray across = text.toUtf8();
        // rowStart is 28, just after the header's CR LF (26 + 2). "J" sits there and the two bytes
        // of "ü" follow at 29.
        const qsizetype rowStart = across.indexOf("\r\n") + 2; // "Jürgen": its "ü" one byte further
        // This inserts 65535 - 29 = 65506 newlines before the row, moving the first byte of "ü" to
        // 65535, the last index of the first 64 KiB piece, and its second byte into the next. The
        // newlines read as empty lines, which the reader skips.
        across.insert(rowStart, QByteArray(65535 - (rowStart + 1), '\n'));
        // Checks the construction itself before the row is added.
        QCOMPARE(across.indexOf("\xC3\xBC"), 65535);
        QTest::newRow("UTF-8, a character across 64 KiB") << across;
    }
    void readsTheFilesEncoding()
    {
        QFETCH(QByteArray, file);
        const CsvContacts read = ReadCsvContacts(file);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.contacts.size(), std::size_t(1));
        QCOMPARE(read.contacts[0].formattedName, QStringLiteral("Müller, Jürgen"));
        QCOMPARE(read.contacts[0].notes, QStringLiteral("5 € – „gut“"));
    }

    // Bad input stops the reader with one sentence and no contacts.
    void refusesWhatIsNoCsvFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error"); // a part of the message
        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("a byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << "empty";
        // The explicit length keeps the zero bytes and what follows them in the data.
        QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << "not a CSV file";
        QTest::newRow("a zero byte in a row") << QByteArray("First Name,Notes\r\nA,x\0y\r\n", 24) << "Line 2";
        QTest::newRow("a zero byte in quotes") << QByteArray("First Name,Notes\r\nA,\"x\r\n\0y\"\r\n", 27) << "Line 3";
        // For a quote that is never closed, the message names the line where the field began.
        QTest::newRow("a quoted field that never ends") << QByteArray("First Name,Notes\r\nA,\"x\r\nB,y\r\n") << "begins on line 2";
        // 20000 commas make 20001 fields in one row, over the 10000 the message names.
        QTest::newRow("a row of commas") << QByteArray("First Name\r\n") + QByteArray(20000, ',') << "Line 2 holds more than 10000 fields";
        // 2 << 20 is 2,097,152 bytes of one field, more than the field limit the message reports.
        QTest::newRow("an endless field")
            << QByteArray("First Name,Notes\r\nA,\"") + QByteArray(2 << 20, 'x') + "\"\r\n" << "Line 2 holds a field of more than";
        // The pattern is 3 MiB of x and doubled quotes with no closing quote. The field-size
        // message is expected, not the unclosed quote's.
        QTest::newRow("an endless field of doubled quotes")
            << QByteArray("First Name,Notes\r\nA,\"") + QByteArray("x\"\"").repeated(1 << 20) << "Line 2 holds a field of more than";
        // One row more than MaxEntries, each row a contact with the name "A".
        QTest::newRow("more contacts than a book holds")
            << QByteArray("First Name\r\n") + QByteArray("A\r\n").repeated(MaxEntries + 1) << "more than 32,767 contacts";
    }
    void refusesWhatIsNoCsvFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        const CsvContacts read = ReadCsvContacts(file);
        QVERIFY2(read.error.contains(error), qPrintable(read.error));
        QVERIFY(read.contacts.empty());
    }

    // Every row spans two lines through its quoted notes, so this shows the limit counts contacts,
    // not lines, and MaxEntries rows are still accepted.
    void readsAsManyContactsAsABookHolds()
    {
        const QByteArray file = QByteArray("First Name,Last Name,Mobile Phone,Notes\r\n")
            + QByteArray("Ann,Lee,555 0100,\"two\r\nlines\"\r\n").repeated(MaxEntries);
        const CsvContacts read = ReadCsvContacts(file);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.contacts.size(), std::size_t(MaxEntries));
        // The last contact's notes keep their CR LF, so the final row was read in full.
        QCOMPARE(read.contacts.back().notes, QStringLiteral("two\r\nlines"));
    }

    // A header with no rows is no error, unlike the refusals above; it just gives an empty list.
    void aHeaderAloneHoldsNoContacts()
    {
        const CsvContacts read = ReadCsvContacts(QByteArray(GoogleHeader));
        QCOMPARE(read.error, QString());
        QVERIFY(read.contacts.empty());
    }
};

QTEST_GUILESS_MAIN(TestCsvContacts)
#include "test_csv_contacts.moc"
