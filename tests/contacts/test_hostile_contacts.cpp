// What the fuzz targets found the import mishandling: files, each planned into a new book
// whole and in pieces of a few bytes, which must plan the same import every time; and
// entries that must come back from their export.

#include "book/BookFormat.h"
#include "book/PhoneBookStore.h"
#include "contacts/ContactExchange.h"
#include "contacts/ContactTemplates.h"
#include "contacts/VCardReader.h"
#include "contacts/VCardWriter.h"

#include <QTemporaryDir>
#include <QtTest>

class TestHostileContacts : public QObject
{
    Q_OBJECT

private slots:
    void plansTheSameImportInAnyPieces_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("blank");
        QTest::addColumn<bool>("refused");

        // Told apart by their first piece alone: a vCard cut before "BEGIN:VCARD" was taken for
        // a CSV, a UTF-16 file's first byte for text.
        QTest::newRow("a vCard")
            << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Via import\nTEL;TYPE=CELL:1\nEND:VCARD\n") << 1 << 0 << false;
        QTest::newRow("a UTF-16 file of a header alone")
            << QByteArray("\xFF\xFE" "F\0i\0r\0s\0t\0 \0N\0a\0m\0e\0\r\0\n\0", 22) << 0 << 0 << false;

        // Threw from a lookup of the property's label and ended the program.
        QTest::newRow("an X-TAVORINE- property of no known name")
            << QByteArray("BEGIN:VCARD\nX-TAVORINE-:x\nEND:VCARD") << 0 << 1 << false;
        QTest::newRow("an X-TAVORINE- property of no known name, beside a name")
            << QByteArray("BEGIN:VCARD\r\nFN:Ann\r\nX-TAVORINE-PHONE:1\r\nEND:VCARD\r\n") << 1 << 0 << false;

        // A piece that ended in the CR of a line's end, and a next piece with no line end:
        // the two were taken for one line, and the card for one cut short.
        QTest::newRow("CR line ends, a byte after the last")
            << QByteArray("BEGIN:VCARD\rFN:Ann\rEND:VCARD\rX") << 1 << 0 << false;

        // Read as Windows-1252 whole, for its second row; its first row's piece alone read as
        // UTF-8, so that a name came out otherwise.
        QTest::newRow("a CSV with a UTF-8 row and a Windows-1252 row")
            << QByteArray("First Name,Last Name,Mobile Phone\r\nJ\xC3\xBCrgen,M,1\r\nZ\xFC,N,2\r\n") << 2 << 0 << false;

        // The pieces were cut where the count of quotes said a row ended, which a quote
        // inside an unquoted field upsets: here inside the quoted field that follows it.
        QTest::newRow("a CSV with a quote inside an unquoted field")
            << QByteArray("First Name,Last Name,Mobile Phone\r\nA\"x,B,1\r\n\"C\r\nc\",D,2\r\nE,F,3\r\n") << 3 << 0
            << false;

        // The header row was taken to end at the first LF, and the row after a CR ended it
        // was put before every piece.
        QTest::newRow("a CSV whose header row ends in a CR alone")
            << QByteArray("First Name,Last Name,Mobile Phone\rA,B,1\nC,D,2\r\nE,F,3\r\n") << 3 << 0 << false;
    }
    void plansTheSameImportInAnyPieces()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, entries);
        QFETCH(int, blank);
        QFETCH(bool, refused);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("contacts"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();
        PhoneBookStore book;
        QString problem;
        QVERIFY(ParseBook(QByteArray(), book, &problem));

        const ImportPlan whole = PlanImport(path, book);
        QCOMPARE(int(whole.entries.size()), entries);
        QCOMPARE(whole.blank, blank);
        QCOMPARE(!whole.error.isEmpty(), refused);
        for (const qint64 piece : {1, 2, 3, 7}) {
            const ImportPlan pieces = PlanImport(path, book, piece);
            QCOMPARE(pieces.error, whole.error);
            QCOMPARE(pieces.entries, whole.entries);
            QCOMPARE(pieces.blank, whole.blank);
        }
    }

    // An entry's trip out as a vCard and back gives it back byte for byte.
    void entryComesBackFromItsVCard_data()
    {
        QTest::addColumn<QString>("notes");
        // Written in base64 for its control character, and read back with "\\n" taken for an
        // escaped line break.
        QTest::newRow("a backslash before an n, beside a control character")
            << QStringLiteral("Other:\r\nC:\\new\x01");
        // A byte-order mark at the start of a value, as a CSV's header cell can bring one into
        // a text, was dropped by the reading of the value as UTF-8.
        QTest::newRow("a byte-order mark that begins a field's value")
            << QStringLiteral("\r\nBirthDay:\r\n\r\nAnniversry:\r\n\r\nOther:\r\nGiven: Work Fax\r\nColumn 4: \uFEFFFirst Name\r\n\r\nNotes:\r\n");
    }
    void entryComesBackFromItsVCard()
    {
        QFETCH(QString, notes);
        const PhoneEntry entry{QStringLiteral("Public, John"), QString(), notes, QString()};
        QByteArray card;
        VCardWriter().append(card, ContactFromEntry(entry));
        VCardReader reader;
        QVERIFY(reader.feed(card) && reader.finish());
        const std::vector<Contact> contacts = reader.takeContacts();
        QCOMPARE(contacts.size(), size_t(1));
        QCOMPARE(EntryFromContact(contacts.front()), entry);
    }
};

QTEST_GUILESS_MAIN(TestHostileContacts)
#include "test_hostile_contacts.moc"
