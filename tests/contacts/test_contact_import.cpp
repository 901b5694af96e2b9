// Importing a contacts file into the book: the round trip of the book's own export, the
// entries already in the book, the limits of the book's file, and files that are no
// contacts at all.

#include "BookFixture.h"
#include "ContactTestTexts.h"

#include "book/BookFormat.h"
#include "contacts/ContactExchange.h"
#include "contacts/ContactTemplates.h"
#include "contacts/VCardWriter.h"
#include "book/EntryTemplates.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

PhoneBookStore bookFromFile(const QByteArray &bytes)
{
    PhoneBookStore book;
    QString problem;
    if (!ParseBook(bytes, book, &problem))
        qFatal("the test book does not parse");
    return book;
}

QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return path;
}

// A book as older copies of the program left it: Windows-1252 bytes, among them line
// breaks of every kind, control characters, equal entries and texts of no template at all.
const QVector<QVector<QByteArray>> trickyBook = {
    {"", "", "", ""}, // the blank entry of a fresh book: not exported
    {"Smith, John", "\r\nAddress: 12 Elm St\r\n\r\nCity: Springfield\r\n", "\r\nBirthDay: 5/17/1980\r\n",
     "\r\nHome Phone: 555 0100\r\n\r\nCell Phone:\r\n555 0101\r\n"},
    {"Smith, John", "\r\nAddress: 12 Elm St\r\n\r\nCity: Springfield\r\n", "\r\nBirthDay: 5/17/1980\r\n",
     "\r\nHome Phone: 555 0100\r\n\r\nCell Phone:\r\n555 0101\r\n"}, // an equal entry
    {"\xc9\x63lair; \x80 \\ co", "a,b;c\\d", "lone LF\nlone CR\rtab\tbell\x07 end ", "  "},
    {"", "only an address", "", ""},
    {"Untouched", EntryTemplates::AddressTemplate.toLatin1(), EntryTemplates::NotesTemplate.toLatin1(),
     EntryTemplates::PhoneTemplate.toLatin1()},
    {"Long", "", QByteArray(300, 'n') + "\r\n" + QByteArray(70, '\xe9'), ""},
    {"Name\r\nwith a break", "\r\n", "\r\n\r\n", "\n"},
};

} // namespace

class TestContactImport : public QObject
{
    Q_OBJECT

private slots:
    // The book's own vCard export, imported into a fresh book, gives back every entry
    // byte for byte (the blank one is not exported).
    void roundTripIsExact()
    {
        const PhoneBookStore book = bookFromFile(bookFileBytes(trickyBook));
        const ExportedContacts exported = ExportContacts(book, ExchangeFormat::VCard);
        QCOMPARE(exported.written, trickyBook.size() - 1);
        QCOMPARE(exported.skipped, 1);
        QTemporaryDir folder;
        const QString path = writeFile(folder, "book.vcf", exported.bytes);

        PhoneBookStore fresh = bookFromFile({});
        const ImportPlan plan = PlanImport(path, fresh);
        QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
        QCOMPARE(plan.duplicates, 0);
        QVERIFY(plan.unstorable.isEmpty());
        QCOMPARE(ApplyImport(fresh, plan), 1);
        QCOMPARE(fresh.EntryCount(), int(trickyBook.size()));
        // Every text whole, but for the control characters that an import never takes: the
        // bell in the notes, and the line break in the name, which becomes a blank.
        QVector<QVector<QByteArray>> expected = trickyBook;
        expected[3][2].replace("\x07", "");
        expected[7][0] = "Name with a break";
        const PhoneBookStore imported = bookFromFile(bookFileBytes(expected));
        for (int i = 1; i < book.EntryCount(); ++i)
            QCOMPARE(fresh.EntryAt(i), imported.EntryAt(i));
        // And the file saved from it holds the same bytes.
        QString problem;
        QCOMPARE(SerialiseBook(fresh, &problem), SerialiseBook(imported, &problem));
    }

    void importingTwiceAddsNothing()
    {
        const PhoneBookStore book = bookFromFile(bookFileBytes(trickyBook));
        QTemporaryDir folder;
        const QString path = writeFile(folder, "book.vcf", ExportContacts(book, ExchangeFormat::VCard).bytes);
        const ImportPlan plan = PlanImport(path, book);
        QVERIFY(plan.error.isEmpty());
        QVERIFY(plan.entries.empty());
        QCOMPARE(plan.duplicates, trickyBook.size() - 1);
        QVERIFY(ImportReport(plan, path).contains("Imported 0 contacts"));
        QVERIFY(ImportReport(plan, path).contains(QString("Skipped %1 contacts already in the phone book.").arg(trickyBook.size() - 1)));
    }

    void contactsWithNothingAreSkipped()
    {
        QTemporaryDir folder;
        const QString path = writeFile(folder, "a.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\r\nEND:VCARD\r\n"
                                                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEND:VCARD\r\n");
        const ImportPlan plan = PlanImport(path, bookFromFile({}));
        QCOMPARE(plan.entries.size(), size_t(1));
        QCOMPARE(plan.blank, 1);
        QVERIFY(ImportReport(plan, path).endsWith("Skipped 1 contact with nothing to put in an entry."));
    }

    // Past 32,767 entries nothing is added, and the message says how many would fit.
    void fullBookTakesNothing()
    {
        QVector<QVector<QByteArray>> entries;
        for (int i = 0; i < MaxEntries - 2; ++i)
            entries.append({QByteArray::number(i), "", "", ""});
        const PhoneBookStore book = bookFromFile(bookFileBytes(entries));
        QTemporaryDir folder;
        QByteArray cards;
        for (const char *name : {"x", "y", "z"})
            cards += QByteArray("BEGIN:VCARD\r\nFN:") + name + "\r\nEND:VCARD\r\n";
        const QString three = writeFile(folder, "three.vcf", cards);
        ImportPlan plan = PlanImport(three, book);
        QVERIFY(plan.entries.empty());
        QVERIFY2(plan.error.startsWith("The phone book has room for 2 more entries"), qPrintable(plan.error));
        // Two fit; so do duplicates beyond them, which add nothing.
        const QString two = writeFile(folder, "two.vcf", cards.left(cards.lastIndexOf("BEGIN")) + WriteVCards({ContactFromEntry({"0", "", "", ""})}));
        plan = PlanImport(two, book);
        QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
        QCOMPARE(plan.entries.size(), size_t(2));
        QCOMPARE(plan.duplicates, 1);
    }

    void textTooLongNamesTheContact()
    {
        QTemporaryDir folder;
        const QString path = writeFile(folder, "long.vcf", "BEGIN:VCARD\r\nFN:Short\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Wordy\r\nNOTE:"
                                                               + QByteArray(70000, 'w') + "\r\nEND:VCARD\r\n");
        const ImportPlan plan = PlanImport(path, bookFromFile({}));
        QVERIFY(plan.entries.empty());
        QCOMPARE(plan.error, "The contact \"Wordy\" has its notes longer than the phone book file can hold (65,534 bytes); "
                             "nothing was imported.");
    }

    void unstorableCharactersAreFound()
    {
        QTemporaryDir folder;
        const QString path = writeFile(folder, "greek.vcf", "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:\xce\xa9mega \xc3\xa9\r\nEND:VCARD\r\n");
        ImportPlan plan = PlanImport(path, bookFromFile({}));
        QVERIFY(plan.error.isEmpty());
        QCOMPARE(plan.unstorable, QVector<int>{1});
        QCOMPARE(plan.unstorableNames(), QStringList{QStringLiteral("Ωmega é")});
        StoreUnstorable(plan, UnstorableCharacters::QuestionMark);
        QCOMPARE(plan.entries[1].Name, QStringLiteral("?mega é"));
        QVERIFY(plan.unstorable.isEmpty());
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // null: a folder; "<missing>": no file
        QTest::addColumn<QString>("error");
        QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x01\x00\x00\x00", 10)
                                << "could not be imported. It is neither a vCard file (.vcf) nor a CSV file of contacts.";
        QTest::newRow("empty") << QByteArray("") << "could not be imported. It is empty.";
        QTest::newRow("truncated card") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A")
                                        << "could not be imported. It ends inside its first contact card, which is cut short.";
        QTest::newRow("folder") << QByteArray() << "is a folder, not a contacts file.";
        QTest::newRow("missing") << QByteArray("<missing>") << "does not exist.";
    }
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        QString path = folder.filePath("contacts.vcf");
        if (bytes.isNull())
            QVERIFY(QDir(folder.path()).mkdir("contacts.vcf"));
        else if (bytes != "<missing>")
            writeFile(folder, "contacts.vcf", bytes);
        const ImportPlan plan = PlanImport(path, bookFromFile({}));
        QVERIFY(plan.entries.empty());
        QFETCH(QString, error);
        QVERIFY2(plan.error.startsWith(QDir::toNativeSeparators(path) + u' ') && plan.error.endsWith(error), qPrintable(plan.error));
    }

    // A gigabyte that begins like a card is refused from its first piece, which cannot be
    // a contact.
    void hugeFileRefusedEarly()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("huge.vcf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCARD\r\nNOTE:");
        QVERIFY(file.resize(qint64(1) << 30)); // sparse: no disk taken
        file.close();
        const ImportPlan plan = PlanImport(path, bookFromFile({}));
        QVERIFY(!plan.error.isEmpty());
        QVERIFY(plan.entries.empty());
    }
};

QTEST_GUILESS_MAIN(TestContactImport)
#include "test_contact_import.moc"
