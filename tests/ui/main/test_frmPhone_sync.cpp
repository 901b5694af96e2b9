// File > Sync...: the dialog driven as a user drives it, against a Radicale that the test
// starts, with the keyring played by the test; what the window lists, what lands in the
// book's file and in PhoneBook.sync beside it, and what the server holds.

#include "MainWindowFixture.h"
#include "sync/DavServers.h"
#include "sync/TestCertificates.h"

#include "sync/CardDavClient.h"
#include "ui/main/SyncDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

QByteArray card(const QByteArray &uid, const QByteArray &name, const QByteArray &phone)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:" + name + ";;;;\r\nTEL;TYPE=CELL:" + phone
           + "\r\nEND:VCARD\r\n";
}

struct SyncFixture : MainWindowFixture
{
    DavServer server{DavServer::Radicale};

    QString startServer(const QStringList &addressBooks)
    {
        const QString error = server.start();
        if (!error.isEmpty())
            return error;
        for (const QString &name : addressBooks) {
            if (!server.makeAddressBook(name))
                return QStringLiteral("no address book %1").arg(name);
        }
        return {};
    }

    SyncDialog *openDialog()
    {
        trigger("mnuFileSync");
        return window->findChild<SyncDialog *>();
    }

    // Fills the dialog as a user types and presses Sync Now; the sync has ended when the click returns.
    void fillAndSync(SyncDialog *dialog, const QString &address, const QString &password)
    {
        QTest::keyClicks(dialog->txtAddress, address);
        QTest::keyClicks(dialog->txtUser, server.user());
        QTest::keyClicks(dialog->txtPassword, password);
        dialog->cmdSync->click();
    }

    // The names on the cards of the address book, sorted.
    QStringList namesOnServer(const QString &addressBook)
    {
        CardDavClient client(QUrl(addressBook), server.user(), DavServer::password());
        CardListing listing;
        QString error;
        if (!client.list({}, listing, error))
            return {error};
        QStringList hrefs;
        for (const CardVersion &version : listing.changed)
            hrefs.append(version.href);
        std::vector<FetchedCard> cards;
        if (!hrefs.isEmpty() && !client.fetch(hrefs, cards, error))
            return {error};
        QStringList names;
        for (const FetchedCard &fetched : cards) {
            const int start = fetched.bytes.indexOf("\nFN:") + 4;
            names.append(QString::fromUtf8(fetched.bytes.mid(start, fetched.bytes.indexOf('\n', start) - start).trimmed()));
        }
        names.sort();
        return names;
    }

    QByteArray stateFile() const { return readFileBytes(QDir(platform.BookDirectory()).filePath("PhoneBook.sync")); }
};

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

class TestFrmPhoneSync : public QObject
{
    Q_OBJECT

private slots:
    // The first time: the server's root leads to two address books, the user picks one, and
    // the book goes there. The settings are kept beside the book, the password only in the keyring.
    void firstSetUpFindsTheAddressBooks()
    {
        SyncFixture app;
        QCOMPARE(app.startServer({"family", "work"}), QString());
        app.start({entry("Ann")});
        SyncDialog *dialog = app.openDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->txtAddress->text(), QString());
        QVERIFY(dialog->chkRemember->isChecked());

        app.fillAndSync(dialog, app.server.root(), DavServer::password());
        QCOMPARE(dialog->lblResult->text(), "The server has 2 address books: choose the one to sync with this book, then Sync Now.");
        QVERIFY(dialog->cboAddressBook->isVisible());
        QCOMPARE(dialog->cboAddressBook->count(), 2);
        const int family = dialog->cboAddressBook->findData(app.server.addressBookUrl("family"));
        QVERIFY(family >= 0);
        dialog->cboAddressBook->setCurrentIndex(family);
        QVERIFY(!QFileInfo::exists(app.platform.directory.filePath("PhoneBook.sync")));
        dialog->cmdSync->click();

        QCOMPARE(dialog->lblResult->text(), "In the book: nothing changed. In the address book: 1 added, 0 changed, 0 removed.");
        QCOMPARE(app.namesOnServer(app.server.addressBookUrl("family")), QStringList{"Ann"});
        QCOMPARE(app.namesOnServer(app.server.addressBookUrl("work")), QStringList{});
        const QByteArray state = app.stateFile();
        QVERIFY(state.contains(app.server.addressBookUrl("family").toUtf8()));
        QVERIFY(!state.contains(DavServer::password().toUtf8()));
        QCOMPARE(app.platform.passwords.passwords,
                 (QMap<QPair<QString, QString>, QString>{{{app.server.addressBookUrl("family"), app.server.user()}, DavServer::password()}}));

        // Later, Sync goes straight to the address book kept, with the password from the keyring.
        dialog->cmdClose->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialog = app.openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->txtAddress->text(), app.server.addressBookUrl("family"));
        QCOMPARE(dialog->txtUser->text(), app.server.user());
        QCOMPARE(dialog->txtPassword->text(), DavServer::password());
        QVERIFY(dialog->chkRemember->isChecked());
        dialog->cmdSync->click();
        QCOMPARE(dialog->lblResult->text(), "In the book: nothing changed. In the address book: nothing changed.");

        // Unticked, the password is forgotten after the next sync, and stays so.
        dialog->chkRemember->click();
        dialog->cmdSync->click();
        QVERIFY(dialog->lblResult->text().startsWith("In the book: nothing changed."));
        QVERIFY(app.platform.passwords.passwords.isEmpty());
        dialog->cmdClose->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialog = app.openDialog();
        QCOMPARE(dialog->txtPassword->text(), QString());
        QVERIFY(!dialog->chkRemember->isChecked());
    }

    // A server whose certificate the system does not trust is synced with only when the user,
    // shown its fingerprint, trusts it; the fingerprint is then kept with the settings. Enter
    // says No, and No writes nothing.
    void aCertificateIsTrustedOnlyWhenTheUserSaysSo_data()
    {
        QTest::addColumn<bool>("trusts");
        QTest::newRow("the user trusts it") << true;
        QTest::newRow("the user does not") << false;
    }
    void aCertificateIsTrustedOnlyWhenTheUserSaysSo()
    {
        QFETCH(bool, trusts);
        SyncFixture app;
        QTemporaryDir folder;
        const Certificate certificate = makeCertificate(folder.path(), QStringLiteral("server"));
        app.server.useTls(certificate.file, certificate.key);
        QCOMPARE(app.startServer({"contacts"}), QString());
        app.start({entry("Ann")});
        const QByteArray bookBefore = app.file();
        app.platform.answers = {trusts ? MessageAnswer::Yes : MessageAnswer::No};

        SyncDialog *dialog = app.openDialog();
        app.fillAndSync(dialog, app.server.addressBookUrl("contacts"), DavServer::password());
        QCOMPARE(app.platform.shown.size(), 1);
        QVERIFY2(app.platform.shown.front().text.contains(certificate.fingerprint), qPrintable(app.platform.shown.front().text));
        QCOMPARE(app.platform.shown.front().defaultButton, MessageDefault::BackOut);
        if (trusts) {
            QCOMPARE(dialog->lblResult->text(), "In the book: nothing changed. In the address book: 1 added, 0 changed, 0 removed.");
            QVERIFY(app.stateFile().contains(certificate.fingerprint.toLatin1()));
        } else {
            QVERIFY2(dialog->lblResult->text().contains(certificate.fingerprint), qPrintable(dialog->lblResult->text()));
            QCOMPARE(app.stateFile(), QByteArray("<missing>"));
            QCOMPARE(app.file(), bookBefore);
        }
    }

    // The window's unsaved entry goes to the server, the server's card comes into the list,
    // and the book on disk holds both.
    void syncAddsBothWays()
    {
        SyncFixture app;
        QCOMPARE(app.startServer({"contacts"}), QString());
        const QString addressBook = app.server.addressBookUrl("contacts");
        QCOMPARE(app.server.curl({"-X", "PUT", "-H", "Content-Type: text/vcard", "--data-binary",
                                  QString::fromLatin1(card("bob-1", "Bob", "555 0101")), addressBook + "bob.vcf"}),
                 201);
        app.start({entry("Ann")});
        app.book.AppendEntry({"Carl", "Carl address", "Carl notes", "Carl phones"});
        app.book.BookChanged = true;

        SyncDialog *dialog = app.openDialog();
        app.fillAndSync(dialog, addressBook, DavServer::password());
        QCOMPARE(dialog->lblResult->text(),
                 "In the book: 1 added, 0 changed, 0 removed. In the address book: 2 added, 0 changed, 0 removed.");
        QCOMPARE(sorted(app.listedNames()), (QStringList{"Ann", "Bob", "Carl"}));
        QVERIFY(!app.book.BookChanged);
        const QByteArray onDisk = app.file();
        for (const char *name : {"Ann", "Bob", "555 0101", "Carl phones"})
            QVERIFY2(onDisk.contains(name), name);
        QCOMPARE(app.namesOnServer(addressBook), (QStringList{"Ann", "Bob", "Carl"}));
    }

    // A book read where it cannot be changed (beside the program on a CD) is synced into the
    // folder where the window keeps it from then on, with its state beside it.
    void aBookReadElsewhereIsSyncedWhereTheWindowKeepsIt()
    {
        SyncFixture app;
        QCOMPARE(app.startServer({"contacts"}), QString());
        const QString addressBook = app.server.addressBookUrl("contacts");
        QCOMPARE(app.server.curl({"-X", "PUT", "-H", "Content-Type: text/vcard", "--data-binary",
                                  QString::fromLatin1(card("bob-1", "Bob", "555 0101")), addressBook + "bob.vcf"}),
                 201);
        app.platform.readFolder = "cd";
        app.platform.bookFolder = "data/Tavorine";
        const QString cd = app.platform.directory.filePath("cd");
        QVERIFY(QDir().mkpath(cd));
        const QByteArray onTheCd = bookFileBytes({entry("Ann")});
        writeBookFile(cd, onTheCd);
        app.start();

        SyncDialog *dialog = app.openDialog();
        app.fillAndSync(dialog, addressBook, DavServer::password());
        QCOMPARE(dialog->lblResult->text(),
                 "In the book: 1 added, 0 changed, 0 removed. In the address book: 1 added, 0 changed, 0 removed.");
        QCOMPARE(readBookFile(cd), onTheCd);
        const QByteArray kept = readBookFile(app.platform.BookDirectory());
        QVERIFY(kept.contains("Ann phones") && kept.contains("555 0101"));
        QVERIFY(app.stateFile().contains(addressBook.toUtf8()));
        QCOMPARE(sorted(app.listedNames()), (QStringList{"Ann", "Bob"}));
    }

    // Cancel after the first card sent: the book on disk and the server are whole, and the
    // next sync finishes the work with no duplicate.
    void cancelLeavesBothSidesWhole()
    {
        SyncFixture app;
        QCOMPARE(app.startServer({"contacts"}), QString());
        const QString addressBook = app.server.addressBookUrl("contacts");
        QVector<QVector<QByteArray>> entries;
        QStringList names;
        for (int i = 0; i < 40; ++i) {
            const QByteArray name = "Person " + QByteArray::number(100 + i);
            entries.append(entry(name));
            names.append(QString::fromLatin1(name));
        }
        app.start(entries);
        const QByteArray bookBefore = app.file();

        SyncDialog *dialog = app.openDialog();
        QMetaObject::Connection cancelling = connect(dialog->prgSync, &QProgressBar::valueChanged, dialog, [dialog](int done) {
            if (done >= 1) {
                QCOMPARE(dialog->cmdClose->text(), "Cancel");
                dialog->cmdClose->click();
            }
        });
        app.fillAndSync(dialog, addressBook, DavServer::password());
        disconnect(cancelling);
        QCOMPARE(dialog->lblResult->text(), "The sync was cancelled.");
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->cmdClose->text(), "Close");
        QCOMPARE(app.file(), bookBefore);
        const QStringList sent = app.namesOnServer(addressBook);
        QVERIFY2(!sent.isEmpty() && sent.size() < 40, qPrintable(QString::number(sent.size())));
        QVERIFY(app.platform.passwords.passwords.isEmpty()); // kept only after a sync that ended

        dialog->cmdSync->click();
        QVERIFY2(dialog->lblResult->text().startsWith("In the book: nothing changed. In the address book: "),
                 qPrintable(dialog->lblResult->text()));
        QCOMPARE(app.namesOnServer(addressBook), names);
        QCOMPARE(sorted(app.listedNames()), names);
        QCOMPARE(app.file(), bookBefore);
    }

    // A wrong password is said to be one, and nothing changes anywhere: neither on the first
    // set-up nor on a book set up before.
    void wrongPasswordSaysSo_data()
    {
        QTest::addColumn<bool>("setUpBefore");
        QTest::newRow("first set-up") << false;
        QTest::newRow("set up before") << true;
    }
    void wrongPasswordSaysSo()
    {
        QFETCH(bool, setUpBefore);
        SyncFixture app;
        QCOMPARE(app.startServer({"contacts"}), QString());
        const QString addressBook = app.server.addressBookUrl("contacts");
        app.start({entry("Ann")});
        if (setUpBefore) {
            SyncDialog *first = app.openDialog();
            app.fillAndSync(first, addressBook, DavServer::password());
            QVERIFY(first->lblResult->text().startsWith("In the book: "));
            first->cmdClose->click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        app.platform.passwords.passwords.clear();
        app.book.AppendEntry({"Carl", "", "", "Carl phones"});
        app.book.BookChanged = true;
        const QByteArray state = app.stateFile();

        SyncDialog *dialog = app.openDialog();
        dialog->txtAddress->setText(QString());
        dialog->txtUser->setText(QString());
        app.fillAndSync(dialog, addressBook, "wrong words");
        QVERIFY2(dialog->lblResult->text().startsWith("The server refused the user name or the password"),
                 qPrintable(dialog->lblResult->text()));
        QCOMPARE(app.namesOnServer(addressBook), setUpBefore ? QStringList{"Ann"} : QStringList{});
        QCOMPARE(sorted(app.listedNames()), (QStringList{"Ann", "Carl"}));
        QVERIFY(app.file().contains("Carl phones")); // saved before the sync, not lost
        QCOMPARE(app.stateFile(), state);
        QVERIFY(app.platform.passwords.passwords.isEmpty());
    }

    // Without a keyring the password is asked each time: the box says so, and the password
    // is kept nowhere.
    void withoutKeyringThePasswordIsAskedEachTime()
    {
        SyncFixture app;
        QCOMPARE(app.startServer({"contacts"}), QString());
        const QString addressBook = app.server.addressBookUrl("contacts");
        app.platform.passwords.answers = false;
        app.start({entry("Ann")});
        SyncDialog *dialog = app.openDialog();
        QVERIFY(!dialog->chkRemember->isEnabled());
        QVERIFY(!dialog->chkRemember->isChecked());
        QVERIFY(dialog->lblKeyring->isVisible());
        QCOMPARE(dialog->lblKeyring->text(), "No keyring answers on this computer, so the password is asked for each sync "
                                             "and never written to disk.");
        app.fillAndSync(dialog, addressBook, DavServer::password());
        QVERIFY(dialog->lblResult->text().startsWith("In the book: nothing changed. In the address book: 1 added"));
        QVERIFY(!app.stateFile().contains(DavServer::password().toUtf8()));
        for (const QString &name : QDir(app.platform.directory.path()).entryList(QDir::Files))
            QVERIFY2(!readFileBytes(app.platform.directory.filePath(name)).contains(DavServer::password().toUtf8()), qPrintable(name));

        dialog->cmdClose->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialog = app.openDialog();
        QCOMPARE(dialog->txtAddress->text(), addressBook);
        QCOMPARE(dialog->txtPassword->text(), QString());
    }
};

QTEST_MAIN(TestFrmPhoneSync)
#include "test_frmPhone_sync.moc"
