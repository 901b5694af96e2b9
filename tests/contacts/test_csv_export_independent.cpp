// The CSV export read by another program's parser: Python's csv module, in strict mode,
// reads every row of each flavour with the expected values.

#include "TrickyContacts.h"

#include "contacts/CsvContacts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns true only when the file opens for writing, every byte is written and the flush succeeds,
// so a short write counts as a failure.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

class TestCsvExportIndependent : public QObject
{
    Q_OBJECT

private slots:
    void pythonReadsEveryRow_data()
    {
        QTest::addColumn<CsvFlavour>("flavour");
        QTest::addColumn<QJsonObject>("expected");

        // The Google expectation gives only the header's leading columns, under headerStartsWith,
        // and leaves header null; the Outlook expectation below gives the whole header.
        const QJsonArray googleStart = {"First Name", "Middle Name", "Last Name", "Phonetic First Name",
                                        "Phonetic Middle Name", "Phonetic Last Name", "Name Prefix", "Name Suffix",
                                        "Nickname", "File As", "Organization Name", "Organization Title",
                                        "Organization Department", "Birthday", "Notes", "Photo", "Labels",
                                        "E-mail 1 - Label", "E-mail 1 - Value"};
        const QJsonArray outlookHeader = {"First Name", "Last Name", "Home Phone", "Mobile Phone",
                                          "Business Phone", "Pager", "Home Fax", "Other Phone", "Home Street",
                                          "Home City", "Home State", "Home Postal Code", "E-mail Address",
                                          "E-mail 2 Address", "E-mail 3 Address", "Birthday", "Anniversary", "Notes"};
        QJsonArray googleRows, outlookRows;
        // Rows follow the order of TrickyContacts(), the same order the contacts are written in
        // below, so row i of each array belongs to contact i.
        for (const TrickyContact &tricky : TrickyContacts()) {
            QJsonObject google, outlook;
            // Assigning by column means a repeated column keeps its last value.
            for (const auto &[column, value] : tricky.google)
                google[column] = value;
            for (const auto &[column, value] : tricky.outlook)
                outlook[column] = value;
            googleRows.append(google);
            outlookRows.append(outlook);
        }
        QTest::newRow("Google CSV") << CsvFlavour::Google
                                    << QJsonObject{{"header", QJsonValue()}, {"headerStartsWith", googleStart},
                                                   {"rows", googleRows}};
        QTest::newRow("Outlook CSV") << CsvFlavour::Outlook
                                     << QJsonObject{{"header", outlookHeader}, {"rows", outlookRows}};
    }
    void pythonReadsEveryRow()
    {
        QFETCH(CsvFlavour, flavour);
        QFETCH(QJsonObject, expected);
        // An empty PYTHON3 fails the test rather than passing it with nothing checked.
        if (QStringLiteral(PYTHON3).isEmpty())
            QFAIL("python3 was not found when the build was configured: scripts/install-deps.sh installs it.");

        std::vector<Contact> contacts;
        for (const TrickyContact &tricky : TrickyContacts())
            contacts.push_back(tricky.contact);
        // The folder and both files in it are removed when it goes out of scope, which is after
        // python has finished with them.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString csvPath = folder.filePath(QStringLiteral("contacts.csv"));
        const QString expectedPath = folder.filePath(QStringLiteral("expected.json"));
        QVERIFY(WriteFile(csvPath, WriteCsvContacts(contacts, flavour)));
        QVERIFY(WriteFile(expectedPath, QJsonDocument(expected).toJson()));

        QProcess python;
        // Merging the channels lets the one readAll below hold both stdout and stderr for the
        // failure message.
        python.setProcessChannelMode(QProcess::MergedChannels);
        python.start(QStringLiteral(PYTHON3), {QStringLiteral(CHECK_SCRIPT), csvPath, expectedPath});
        // Waits at most 60000 ms; a timeout fails the test.
        QVERIFY2(python.waitForFinished(60000), "python3 did not finish");
        const QByteArray output = python.readAll();
        // Passes only on a normal exit with code 0; a crash or any other code fails with the
        // script's output as the message.
        QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0, output.constData());
    }
};

// The moc include supplies the Q_OBJECT meta-code for this class, which is declared in this source
// file rather than a header.
QTEST_GUILESS_MAIN(TestCsvExportIndependent)
#include "test_csv_export_independent.moc"
