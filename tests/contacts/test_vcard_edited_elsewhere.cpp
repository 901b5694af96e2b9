// A card that Tavorine exported and another program then edited comes back with the edit:
// the book's own texts in the card (X-TAVORINE-*) count only while the card's fields are
// still those written for them. The edits are made by the programs themselves:
// python3-vobject, Evolution's EContact (libebook through gi) and khard's `edit`.

#include "ContactTestTexts.h"

#include "contacts/ContactTemplates.h"
#include "contacts/VCardReader.h"
#include "contacts/VCardWriter.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestVCardEditedElsewhere : public QObject
{
    Q_OBJECT

    // Written from the templates, but with values below their captions where the import
    // writes them on the caption's line: its card carries all three texts, which the edits
    // must not bring back.
    static PhoneEntry jane()
    {
        return {"Doe, Jane",
                lines({"", "Address:", "1 Elm St", "", "City: Springfield", "", "State: IL", "", "Zip: 62704", "",
                       "Email: jane@example.com"}),
                lines({"", "BirthDay: 1980-05-17", "", "Anniversry: 2005-06-01", "", "Other:", "", "Notes:", "likes tea"}),
                lines({"", "Home Phone:", "", "Cell Phone:", "555 0101", "", "Work Phone:", "", "Pager:", "", "Fax: 555 0199"})};
    }

    // The entry imported from the card that program wrote after the edit; an empty
    // entry and why, when there is none.
    static PhoneEntry editedBy(const QString &program, const QString &edit, QString &failure)
    {
        QTemporaryDir folder;
        const QString exported = folder.filePath("jane.vcf");
        const QString edited = folder.filePath("edited.vcf");
        QFile file(exported);
        if (!file.open(QIODevice::WriteOnly) || file.write(WriteVCards({ContactFromEntry(jane())})) < 0) {
            failure = "cannot write " + exported;
            return {};
        }
        file.close();
        QProcess python;
        python.start(PYTHON3, {EDIT_CARD, program, edit, exported, edited});
        if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
            failure = program + " could not edit the card: " + python.readAllStandardError();
            return {};
        }
        QFile result(edited);
        VCardReader reader;
        if (!result.open(QIODevice::ReadOnly) || !reader.feed(result.readAll()) || !reader.finish()) {
            failure = "no card from " + program + ": " + reader.error();
            return {};
        }
        std::vector<Contact> contacts = reader.takeContacts();
        if (contacts.size() != 1) {
            failure = QString("%1 cards from %2").arg(contacts.size()).arg(program);
            return {};
        }
        return EntryFromContact(contacts.front());
    }

private slots:
    void exportCarriesTheTexts()
    {
        const QByteArray card = WriteVCards({ContactFromEntry(jane())});
        QVERIFY(card.contains("X-TAVORINE-PHONES") && card.contains("X-TAVORINE-ADDRESS") && card.contains("X-TAVORINE-NOTES"));
    }

    void editComesBack_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        struct Edit
        {
            const char *edit;
            QStringList present;
            QStringList absent;
        };
        const Edit edits[] = {
            {"name", {"Roe, Jane"}, {"Doe"}},
            {"cell", {"Cell Phone: 555 9999"}, {"555 0101"}},
            {"addphone", {"Home Phone: 555 7777", "Cell Phone: 555 0101"}, {}},
            {"dropcell", {"Fax: 555 0199"}, {"555 0101"}},
            {"email", {"Email: jane@new.example"}, {"jane@example.com"}},
            {"addemail", {"jane@example.com", "work@example.com"}, {}},
            {"dropemail", {"1 Elm St"}, {"jane@example.com"}},
            {"city", {"City: Newtown"}, {"Springfield"}},
            {"bday", {"BirthDay: 1981-06-18"}, {"1980-05-17"}},
            {"dropbday", {"Anniversry: 2005-06-01"}, {"1980-05-17"}},
            {"anniv", {"Anniversry: 2006-07-02"}, {"2005-06-01"}},
            {"dropanniv", {"BirthDay: 1980-05-17"}, {"2005-06-01"}},
            {"note", {"Notes: likes coffee"}, {"likes tea"}},
            {"dropnote", {"Email: jane@example.com"}, {"likes tea"}},
        };
        for (const char *program : {"vobject", "evolution", "khard"}) {
            for (const Edit &edit : edits)
                QTest::addRow("%s %s", program, edit.edit) << program << edit.edit << edit.present << edit.absent;
        }
    }
    void editComesBack()
    {
        QFETCH(QString, program);
        QFETCH(QString, edit);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QString failure;
        const PhoneEntry entry = editedBy(program, edit, failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString all = entry.Name + "\r\n" + entry.Phones + entry.Address + entry.Notes;
        for (const QString &text : present)
            QVERIFY2(all.contains(text), qPrintable(text + " is missing from:\n" + all));
        for (const QString &text : absent)
            QVERIFY2(!all.contains(text), qPrintable(text + " came back in:\n" + all));
    }

    // A card that a program only read and wrote again still gives the entry byte for byte.
    void unchangedCardGivesTheEntryBack_data()
    {
        QTest::addColumn<QString>("program");
        for (const char *program : {"vobject", "evolution"})
            QTest::newRow(program) << program;
    }
    void unchangedCardGivesTheEntryBack()
    {
        QFETCH(QString, program);
        QString failure;
        const PhoneEntry entry = editedBy(program, "none", failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(entry, jane());
    }
};

QTEST_GUILESS_MAIN(TestVCardEditedElsewhere)
#include "test_vcard_edited_elsewhere.moc"
