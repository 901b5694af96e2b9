/*
 * Builds the sync dialog and keeps its widgets in step with a sync that the window runs. The
 * window connects syncRequested and reads the fields. It calls setRunning(true), then feeds
 * showProgress during the sync and stops once that returns false. At the end it calls showResult
 * and setRunning(false). Between syncs, offerKeyring and offerAddressBooks adjust what the form
 * offers. The only shared state is running_ and cancelled_: reject reads the first and sets the
 * second, and showProgress reports it back.
 */
#include "ui/main/SyncDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit *lineBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Sized for about 48 average characters, room for a full server address.
    box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 48);
    return box;
}

} // namespace

SyncDialog::SyncDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSync"));
    setWindowTitle(QStringLiteral("Sync"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    txtAddress = lineBox(this, "txtAddress");
    txtAddress->setPlaceholderText(QStringLiteral("https://dav.example.org/"));
    txtAddress->setToolTip(QStringLiteral("The CardDAV server, your principal on it, or the address book itself"));
    txtUser = lineBox(this, "txtUser");
    txtPassword = lineBox(this, "txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    chkRemember = new QCheckBox(QStringLiteral("&Remember the password in the system's keyring"), this);
    chkRemember->setObjectName(QStringLiteral("chkRemember"));
    lblKeyring = new QLabel(this);
    lblKeyring->setObjectName(QStringLiteral("lblKeyring"));
    lblKeyring->setWordWrap(true);
    // Stays hidden unless offerKeyring(false) fills and shows it.
    lblKeyring->hide();
    cboAddressBook = new QComboBox(this);
    cboAddressBook->setObjectName(QStringLiteral("cboAddressBook"));
    lblAddressBook = new QLabel(QStringLiteral("Address &book:"), this);
    lblAddressBook->setBuddy(cboAddressBook);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Server:"), txtAddress);
    fields->addRow(lblAddressBook, cboAddressBook);
    fields->addRow(QStringLiteral("&User name:"), txtUser);
    fields->addRow(QStringLiteral("&Password:"), txtPassword);
    fields->addRow(QString(), chkRemember);
    fields->addRow(QString(), lblKeyring);
    // The address-book row is hidden as it is added; offerAddressBooks shows it, and editing the
    // address or user name hides it again.
    lblAddressBook->hide();
    cboAddressBook->hide();

    prgSync = new QProgressBar(this);
    prgSync->setObjectName(QStringLiteral("prgSync"));
    prgSync->hide();
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setWordWrap(true);
    // Selectable so that an error message in the result can be copied.
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);

    cmdSync = new QPushButton(QStringLiteral("Sync &Now"), this);
    cmdSync->setObjectName(QStringLiteral("cmdSync"));
    cmdSync->setDefault(true);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSync);
    buttons->addWidget(cmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(prgSync);
    layout->addWidget(lblResult);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdSync, &QPushButton::clicked, this, &SyncDialog::syncRequested);
    // Close goes to the overridden reject, the same path as Esc and the close box, so during a
    // sync all three only ask for a stop.
    connect(cmdClose, &QPushButton::clicked, this, &SyncDialog::reject);
    // Address books found for another address or user are no choice for this one.
    for (QLineEdit *box : {txtAddress, txtUser}) {
        // textEdited fires only on edits by the user, not on setText, so filling these boxes from
        // code keeps any address books already offered.
        connect(box, &QLineEdit::textEdited, this, [this] {
            cboAddressBook->clear();
            lblAddressBook->hide();
            cboAddressBook->hide();
        });
    }
}

void SyncDialog::offerKeyring(bool reachable)
{
    chkRemember->setEnabled(reachable);
    lblKeyring->setVisible(!reachable);
    if (!reachable) {
        // Unchecking here, together with the isEnabled test in remembersPassword, keeps a missing
        // keyring from being asked to store anything.
        chkRemember->setChecked(false);
        lblKeyring->setText(QStringLiteral("No keyring answers on this computer, so the password is asked for each sync "
                                           "and never written to disk."));
    }
}

void SyncDialog::offerAddressBooks(const std::vector<AddressBookFound> &found)
{
    cboAddressBook->clear();
    for (const AddressBookFound &book : found) {
        // User info is stripped from both the caption and the item data, so chosenAddressBook
        // never returns a name or password embedded in the address.
        const QString url = book.url.toString(QUrl::RemoveUserInfo);
        // A book named "Family" shows as "Family (address)"; an unnamed one shows its address
        // alone. The item data holds the address only.
        cboAddressBook->addItem(book.name.isEmpty() ? url : QStringLiteral("%1 (%2)").arg(book.name, url), url);
    }
    // The row is shown even when found is empty. The combo then has no current item, and
    // chosenAddressBook returns an empty string.
    lblAddressBook->show();
    cboAddressBook->show();
    cboAddressBook->setFocus();
}

QString SyncDialog::chosenAddressBook() const
{
    return cboAddressBook->currentData().toString();
}

bool SyncDialog::remembersPassword() const
{
    return chkRemember->isEnabled() && chkRemember->isChecked();
}

void SyncDialog::setRunning(bool running)
{
    running_ = running;
    // Each start or end of a sync clears any earlier request to stop.
    cancelled_ = false;
    for (QWidget *field : {static_cast<QWidget *>(txtAddress), static_cast<QWidget *>(cboAddressBook),
                           static_cast<QWidget *>(txtUser), static_cast<QWidget *>(txtPassword), static_cast<QWidget *>(cmdSync)})
        field->setEnabled(!running);
    cmdClose->setText(running ? QStringLiteral("Cancel") : QStringLiteral("Close"));
    // Re-enabled because reject disables it once a stop has been asked for.
    cmdClose->setEnabled(true);
    prgSync->setVisible(running);
    if (running) {
        // A range of 0 to 0 shows a busy bar rather than a percentage.
        prgSync->setRange(0, 0); // busy until the sync knows how many requests it sends
        lblResult->setText(QStringLiteral("Syncing..."));
    }
}

bool SyncDialog::showProgress(int done, int total)
{
    // With done 3 and total 10 the bar shows 30%. A total of 0 returns it to the busy display.
    prgSync->setRange(0, total);
    prgSync->setValue(done);
    return !cancelled_;
}

void SyncDialog::showResult(const QString &text)
{
    lblResult->setText(text);
}

void SyncDialog::reject()
{
    // With no sync running this is an ordinary close. While one runs, the dialog stays open and
    // the stop is only recorded; disabling Close keeps it to a single request until setRunning
    // enables it again.
    if (!running_) {
        QDialog::reject();
        return;
    }
    cancelled_ = true;
    cmdClose->setEnabled(false);
    lblResult->setText(QStringLiteral("Stopping after the current step..."));
}
