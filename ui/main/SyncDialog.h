#pragma once

#include "sync/CardDavClient.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// File > Sync: where the book syncs (a server, a user's principal or an address book's
// address), as whom, and the password; "Sync Now" asks the window to sync, which tells the
// dialog how far it has come and, at the end, what it did. While a sync runs, Cancel (and
// Esc, and the close box) stops it at its next step, which leaves the book and the address
// book whole.
class SyncDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SyncDialog(QWidget *parent);

    // Offers to remember the password where a keyring answers; says where none does that
    // the password is asked each time and never written to disk.
    void offerKeyring(bool reachable);
    // Lists the address books that the address leads to, to choose the one to sync.
    void offerAddressBooks(const std::vector<AddressBookFound> &found);
    // The address book chosen from those offered for the address as it is now; empty when
    // none was offered for it.
    QString chosenAddressBook() const;
    bool remembersPassword() const;

    void setRunning(bool running);
    // Shows how far the sync has come; false once the user asked it to stop.
    bool showProgress(int done, int total);
    void showResult(const QString &text);

    QLineEdit *txtAddress;
    QLineEdit *txtUser;
    QLineEdit *txtPassword;
    QCheckBox *chkRemember;
    QLabel *lblKeyring;
    QLabel *lblAddressBook;
    QComboBox *cboAddressBook;
    QProgressBar *prgSync;
    QLabel *lblResult;
    QPushButton *cmdSync;
    QPushButton *cmdClose;

signals:
    void syncRequested();

protected:
    void reject() override;

private:
    bool running_ = false;
    bool cancelled_ = false;
};
