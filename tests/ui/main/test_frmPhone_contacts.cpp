// File > Import... and File > Export...: contacts in and out through the file dialogs,
// which the tests answer in the system's place.

#include "MainWindowFixture.h"
#include "contacts/ContactTemplates.h"
#include "contacts/VCardWriter.h"

#include "book/EntryTemplates.h"

namespace {

const QByteArray TwoCards("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Doe, Jane\r\nTEL;TYPE=CELL:555 0101\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Roe;Rick\r\nEMAIL:rick@example.com\r\nEND:VCARD\r\n");

} // namespace

class TestFrmPhoneContacts : public QObject
{
    Q_OBJECT

private slots:
    // The book as the window holds it, unsaved changes included, in the type chosen.
    void exportWritesTheBookAsShown_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("vCard") << "vCard (*.vcf)" << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\n");
        QTest::newRow("Google CSV") << "Google CSV (*.csv)" << QByteArray("\xEF\xBB\xBF" "First Name,Middle Name,Last Name,");
        QTest::newRow("Outlook CSV") << "Outlook CSV (*.csv)" << QByteArray("\xEF\xBB\xBF" "First Name,");
    }
    void exportWritesTheBookAsShown()
    {
        QFETCH(QString, filter);
        MainWindowFixture app;
        app.start({{"", "", "", ""}, entry("A"), entry("B")});
        const QByteArray bookBefore = app.file();
        app.window->lstNames->setCurrentRow(1);
        app.platform.answers = {MessageAnswer::Ok};
        app.trigger("mnuFileDelete"); // A is gone from the window, not yet from the file
        const QString path = app.platform.directory.filePath("contacts");
        app.platform.chosenFile = path;
        app.platform.chosenFilter = filter;
        app.trigger("mnuFileExport");

        QCOMPARE(app.platform.fileDialogs.size(), 1);
        QCOMPARE(app.platform.fileDialogs[0].kind, Platform::FileDialog::Save);
        QCOMPARE(app.platform.fileDialogs[0].title, "Export");
        QCOMPARE(app.platform.fileDialogs[0].filters,
                 (QStringList{"vCard (*.vcf)", "Google CSV (*.csv)", "Outlook CSV (*.csv)"}));
        const QString written = path + (filter.startsWith("vCard") ? ".vcf" : ".csv");
        const QByteArray bytes = readFileBytes(written);
        QFETCH(QByteArray, start);
        QVERIFY2(bytes.startsWith(start), bytes.left(80).constData());
        QVERIFY(bytes.contains("B phones"));
        QVERIFY(!bytes.contains("A phones"));
        QCOMPARE(app.platform.shown.last().title, "Export");
        QCOMPARE(app.platform.shown.last().text,
                 "Exported 1 entry to " + QDir::toNativeSeparators(written)
                     + ". Skipped 1 empty entry.");
        QCOMPARE(app.file(), bookBefore);
        QVERIFY(app.book.BookChanged); // the export saved nothing
    }

    void exportThatCannotBeWrittenSaysWhy()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        const QString path = app.platform.directory.filePath("no such folder/contacts.vcf");
        app.platform.chosenFile = path;
        app.platform.chosenFilter = "vCard (*.vcf)";
        app.trigger("mnuFileExport");
        QCOMPARE(app.platform.shown.size(), 1);
        QVERIFY2(app.platform.shown[0].text.startsWith(QDir::toNativeSeparators(path) + " could not be written: "),
                 qPrintable(app.platform.shown[0].text));
        QVERIFY(app.platform.shown[0].text.endsWith("; nothing was exported."));
        QVERIFY(!QFileInfo::exists(path));
    }

    // New entries at the end, the first of them selected and shown, the book changed but
    // not saved, and a message that counts what came in and what did not.
    void importAddsEntriesAtTheEnd()
    {
        MainWindowFixture app;
        app.start({entry("A"), entry("Doe, Jane")});
        const QByteArray bookBefore = app.file();
        const QString path = app.platform.directory.filePath("in.vcf");
        // The book's own entry "A", as an export writes it, is already in the book.
        QByteArray exportedA;
        VCardWriter().append(exportedA, ContactFromEntry({"A", "A address", "A notes", "A phones"}));
        writeFileBytes(path, TwoCards + exportedA);
        app.platform.chosenFile = path;
        app.trigger("mnuFileImport");

        QCOMPARE(app.platform.fileDialogs.size(), 1);
        QCOMPARE(app.platform.fileDialogs[0].kind, Platform::FileDialog::Open);
        QCOMPARE(app.platform.fileDialogs[0].filters, QStringList{"Contacts (*.vcf *.csv)"});
        QCOMPARE(app.listedNames(), (QStringList{"A", "Doe, Jane", "Doe, Jane", "Roe, Rick"}));
        QCOMPARE(app.selectedName(), "Doe, Jane");
        QCOMPARE(app.window->lstNames->currentRow(), 2);
        QCOMPARE(app.shownTexts()[0], QString(EntryTemplates::PhoneTemplate).replace("Cell Phone:", "Cell Phone: 555 0101"));
        QVERIFY(app.book.BookChanged);
        QCOMPARE(app.platform.shown.size(), 1);
        QCOMPARE(app.platform.shown[0].title, "Import");
        QCOMPARE(app.platform.shown[0].text, "Imported 2 contacts from " + QDir::toNativeSeparators(path)
                                                 + ". Skipped 1 contact already in the phone book.");
        QCOMPARE(app.file(), bookBefore); // nothing written until Save

        app.trigger("mnuFileSave");
        QCOMPARE(app.file().left(14), bookFileBytes({{}, {}, {}, {}}).left(10) + QByteArray("\x02\x00\x03\x00", 4));
        QVERIFY(!app.book.BookChanged);
    }

    // Characters the file cannot store: the user chooses the nearest letters, "?" or nothing;
    // No, the default, imports nothing and says so.
    void unstorableCharactersAsked_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("No") << MessageAnswer::No << QStringList{"A"};
        QTest::newRow("Esc") << MessageAnswer::Cancel << QStringList{"A"};
        QTest::newRow("nearest letters") << MessageAnswer::Nearest << QStringList{"A", "L\u00f3dz ?mega"};
        QTest::newRow("question marks") << MessageAnswer::QuestionMarks << QStringList{"A", "?\u00f3d? ?mega"};
    }
    void unstorableCharactersAsked()
    {
        QFETCH(MessageAnswer, answer);
        MainWindowFixture app;
        app.start({entry("A")});
        const QString path = app.platform.directory.filePath("greek.vcf");
        writeFileBytes(path, "BEGIN:VCARD\r\nFN:\xc5\x81\xc3\xb3\x64\xc5\xba \xce\xa9mega\r\nEND:VCARD\r\n");
        app.platform.chosenFile = path;
        app.platform.answers = {answer};
        app.trigger("mnuFileImport");
        QCOMPARE(app.platform.shown[0].text,
                 QStringLiteral("Some characters cannot be stored in the phone book file, in these contacts:\n\nEntry 2: "
                                "\u0141\u00f3d\u017a \u03a9mega\n\nStore the nearest letters in their place (\"\u0141\" as \"L\", "
                                "\"\u015b\" as \"s\", \"?\" where there is none), store \"?\" in their place, or import nothing?"));
        QCOMPARE(app.platform.shown[0].buttons, MessageButtons::NearestQuestionMarksNo);
        QCOMPARE(app.platform.shown[0].defaultButton, MessageDefault::BackOut);
        QTEST(app.listedNames(), "names");
        const bool imported = answer == MessageAnswer::Nearest || answer == MessageAnswer::QuestionMarks;
        QCOMPARE(app.book.BookChanged, imported);
        QCOMPARE(app.platform.shown.size(), 2);
        if (!imported)
            QCOMPARE(app.platform.shown[1].text, "Nothing was imported.");
    }

    void badFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("binary") << QByteArray("\x00\x01\x02", 3) << "It is neither a vCard file (.vcf) nor a CSV file of contacts.";
        QTest::newRow("truncated card") << QByteArray("BEGIN:VCARD\r\nFN:X\r\n") << "It ends inside its first contact card, which is cut short.";
        QTest::newRow("CSV of another program") << QByteArray("Name,Phone\r\nX,1\r\n")
                                                << "Its first row names 2 columns separated by commas: \"Name\", \"Phone\".";
    }
    void badFileChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        app.window->lstNames->setCurrentRow(1);
        const QByteArray bookBefore = app.file();
        const QString path = app.platform.directory.filePath("bad.csv");
        writeFileBytes(path, bytes);
        app.platform.chosenFile = path;
        app.trigger("mnuFileImport");
        QCOMPARE(app.platform.shown.size(), 1);
        QFETCH(QString, message);
        QVERIFY2(app.platform.shown[0].text.contains(message), qPrintable(app.platform.shown[0].text));
        QCOMPARE(app.listedNames(), (QStringList{"A", "B"}));
        QCOMPARE(app.selectedName(), "B");
        QVERIFY(!app.book.BookChanged);
        QCOMPARE(app.file(), bookBefore);
    }

    void cancelledDialogsDoNothing()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        app.trigger("mnuFileImport");
        app.trigger("mnuFileExport");
        QCOMPARE(app.platform.fileDialogs.size(), 2);
        QVERIFY(app.platform.shown.isEmpty());
        QCOMPARE(app.listedNames(), QStringList{"A"});
        QCOMPARE(namesInFolder(app.platform.directory.path()), QStringList{BookFileName});
    }
};

QTEST_MAIN(TestFrmPhoneContacts)
#include "test_frmPhone_contacts.moc"
