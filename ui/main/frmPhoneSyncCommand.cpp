// The main window's Sync: the book, with its unsaved changes, synced both ways with its
// CardDAV address book, saved as the command line's sync saves it, and shown as it is then.
// The network's requests run in event loops of their own, so the window stays alive and the
// dialog's Cancel is heard between the sync's steps.

#include "ui/main/frmPhone.h"

#include "book/PhoneBookStore.h"
#include "platform/BookLocation.h"
#include "sync/ServerCertificate.h"
#include "sync/SyncedBookFile.h"
#include "ui/Platform.h"
#include "ui/main/NameList.h"
#include "ui/main/SyncDialog.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// Whether the user trusts a certificate that the system does not: asked with its
// fingerprint, which a careful user compares with the one the server shows; Enter says No.
bool userTrusts(Platform &platform, QWidget *owner, const RefusedCertificate &refused)
{
    return platform.ShowMessage(owner,
                                DescribeRefusal(refused)
                                    + QStringLiteral(" Trust this certificate for %1 only if its fingerprint is the one "
                                                     "your server shows?")
                                          .arg(refused.host),
                                QStringLiteral("Sync"), MessageButtons::YesNo, MessageDefault::BackOut)
           == MessageAnswer::Yes;
}

} // namespace

void frmPhone::Sync()
{
    if (sync_) {
        sync_->raise();
        sync_->activateWindow();
        return;
    }
    sync_ = new SyncDialog(this);
    sync_->setAttribute(Qt::WA_DeleteOnClose);
    Keyring &keyring = platform_.keyring();
    sync_->offerKeyring(keyring.reachable());
    // Remembering is what a user expects of a sync set up once and run often; a book whose
    // password the user chose not to keep stays that way.
    bool remember = sync_->chkRemember->isEnabled();
    // A book set up before goes straight to its address book, as its user.
    SyncState state;
    if (ReadSyncState(SyncStatePath({readFrom_, bookDirectory_}), state).isEmpty() && !state.settings.addressBook.isEmpty()) {
        sync_->txtAddress->setText(state.settings.addressBook);
        sync_->txtUser->setText(state.settings.user);
        const Keyring::Found kept = keyring.lookUp(state.settings.addressBook, state.settings.user);
        remember = kept.status == Keyring::Found::Password;
        sync_->txtPassword->setText(kept.password);
        sync_->txtPassword->setFocus();
    }
    sync_->chkRemember->setChecked(remember);
    SyncDialog *dialog = sync_;
    connect(dialog, &SyncDialog::syncRequested, this, [this, dialog] { runSync(*dialog); });
    dialog->open();
}

void frmPhone::runSync(SyncDialog &dialog)
{
    const QString statePath = SyncStatePath({readFrom_, bookDirectory_});
    SyncState state;
    QString error = ReadSyncState(statePath, state);
    const QString address = dialog.txtAddress->text().trimmed();
    const QString user = dialog.txtUser->text().trimmed();
    const QString password = dialog.txtPassword->text();
    if (error.isEmpty() && address.isEmpty())
        error = QStringLiteral("Give the address of the server, of your principal on it, or of the address book.");
    // The state that the sync writes speaks of the book on disk beside it: the window's
    // changes are saved first, as Save saves them, and a book read from a folder it cannot be
    // saved in goes where the window keeps it.
    if (error.isEmpty() && (book_.BookChanged || readFrom_ != bookDirectory_) && !Save())
        error = QStringLiteral("The book's changes were not saved, so nothing was synced.");
    if (!error.isEmpty()) {
        dialog.showResult(error);
        return;
    }

    dialog.setRunning(true);
    const auto stopWith = [&dialog](const QString &text) {
        dialog.setRunning(false);
        dialog.showResult(text);
    };
    QString addressBook = address == state.settings.addressBook ? address : dialog.chosenAddressBook();
    const QUrl url = QUrl::fromUserInput(address);
    QString trusted = state.settings.certificateTrustedFor(url);
    if (addressBook.isEmpty()) {
        std::vector<AddressBookFound> found;
        RefusedCertificate refused;
        bool foundBooks = FindAddressBooks(url, user, password, found, error, trusted, &refused);
        if (!foundBooks && !refused.isNull() && userTrusts(platform_, &dialog, refused)) {
            trusted = refused.fingerprint;
            foundBooks = FindAddressBooks(url, user, password, found, error, trusted);
        }
        if (!foundBooks)
            return stopWith(error);
        if (found.size() > 1) {
            dialog.offerAddressBooks(found);
            return stopWith(QStringLiteral("The server has %1 address books: choose the one to sync with this book, "
                                           "then Sync Now.")
                                .arg(found.size()));
        }
        addressBook = found.front().url.toString();
    }
    const int selected = lstNames->currentRow();
    const BookFolders folders{readFrom_, bookDirectory_}; // as the save above left them
    SyncReport report;
    // Once more when the user trusts a certificate that the system refused.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (addressBook != state.settings.addressBook || user != state.settings.user
            || trusted != state.settings.trustedCertificate) {
            error = SetUpSync(state, statePath, {addressBook, user, trusted});
            if (!error.isEmpty())
                return stopWith(error);
        }
        CardDavClient server{QUrl(addressBook), user, password, trusted};
        report = SyncBookInFolders(book_, folders, state, server,
                                   [&dialog](int done, int total) { return dialog.showProgress(done, total); });
        const RefusedCertificate refused = server.connection().refusedCertificate();
        if (report.ok() || refused.isNull() || !userTrusts(platform_, &dialog, refused))
            break;
        trusted = refused.fingerprint;
    }
    updateRestoreItem();
    RefillNameList();
    lstNames->setCurrentRow(std::min(std::max(selected, 0), book_.EntryCount() - 1));

    QString result = report.ok() ? SyncReportText(report) : report.error;
    if (report.ok()) {
        Keyring &keyring = platform_.keyring();
        const QString kept = dialog.remembersPassword() ? keyring.store(addressBook, user, password)
                             : dialog.chkRemember->isEnabled() ? keyring.forget(addressBook, user)
                                                               : QString();
        if (!kept.isEmpty())
            result += QStringLiteral(" The password was not kept: %1").arg(kept);
    }
    dialog.txtAddress->setText(addressBook);
    stopWith(result);
}
