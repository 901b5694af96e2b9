/*
 * Runs the command-line sync. It reads the book's kept sync state, then takes the user, URL,
 * trusted fingerprint and password from the arguments or from that state. When a URL is given, it
 * resolves the URL to one address book and stores the new settings before syncing. Each helper
 * here either returns its value or ends the run through ExitWithError, so RunSyncCommand never
 * handles their failures. A refused server certificate becomes an error naming its fingerprint,
 * whether it shows up while address books are being found or during the sync itself.
 */
#include "app/SyncCommand.h"

#include "app/BookArgument.h"
#include "app/CommandLine.h"
#include "app/ContactCommands.h"
#include "platform/Keyring.h"
#include "platform/ShellCommand.h"
#include "sync/BookSync.h"
#include "sync/CardDavClient.h"
#include "sync/ServerCertificate.h"
#include "sync/SyncState.h"
#include "sync/SyncedBookFile.h"

#include <QProcess>

namespace {

// How long a password helper may take: it may ask a keyring that asks its user to unlock it.
constexpr int PasswordCommandMs = 120'000;

// Runs the shell command line and returns its first line of output as the password. The helper's
// standard error goes straight to the program's, so its prompts reach the user.
QString passwordFrom(const QString &commandLine)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    StartShellCommand(helper, commandLine);
    // The message picks the first cause that holds: a start failure, then a process still running
    // or timed out, else the exit code. kill() stops a helper that outlived the wait.
    if (!helper.waitForFinished(PasswordCommandMs) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        helper.kill();
        ExitWithError(QStringLiteral("--password-command failed (%1); nothing was synced.")
                          .arg(helper.error() == QProcess::FailedToStart ? QStringLiteral("it could not start")
                               : helper.state() != QProcess::NotRunning || helper.error() == QProcess::Timedout
                                   ? QStringLiteral("it did not end")
                                   : QStringLiteral("it ended with %1").arg(helper.exitCode())));
    }
    QByteArray output = helper.readAllStandardOutput();
    // Only the text before the first newline counts, and without a newline the whole output is
    // kept; output "abc\r\nrest" becomes "abc\r" here and "abc" after the chop below.
    output.truncate(output.indexOf('\n') < 0 ? output.size() : output.indexOf('\n'));
    if (output.endsWith('\r'))
        output.chop(1);
    return QString::fromUtf8(output);
}

// The command line asks nothing: a certificate to trust is named, with how to trust it.
[[noreturn]] void refuseCertificate(const RefusedCertificate &refused)
{
    ExitWithError(QStringLiteral("%1 If it is your server's certificate (compare the fingerprint with the one the server "
                                 "shows), sync with --trust-certificate %2.")
                      .arg(DescribeRefusal(refused), refused.fingerprint));
}

// The password that the window kept in the keyring for the address book and user. The
// command line never asks and never writes the keyring.
QString keptPassword(const QString &addressBook, const QString &user)
{
    // There are three outcomes. A found password is returned, an unreachable keyring gets the
    // short error, and any other status gets the error naming the user and the book.
    const Keyring::Found found = SystemKeyring().lookUp(addressBook, user);
    if (found.status == Keyring::Found::Password)
        return found.password;
    // Without a keyring there is only the command.
    if (found.status == Keyring::Found::Unreachable)
        ExitWithError(QStringLiteral("No password: give --password-command, a command that prints it."));
    ExitWithError(QStringLiteral("No password: the keyring holds none for %1 at %2; give --password-command, a command "
                                 "that prints it, or sync once from the window with \"Remember the password\".")
                      .arg(user, addressBook));
}

// The address book that the URL leads to: the one there is, or the one it names.
QUrl addressBookAt(const QUrl &url, const QString &user, const QString &password, const QString &trustedCertificate)
{
    std::vector<AddressBookFound> found;
    QString error;
    RefusedCertificate refused;
    // On failure, a refused certificate wins over the plain error text, so the user learns the
    // fingerprint to pass.
    if (!FindAddressBooks(url, user, password, found, error, trustedCertificate, &refused)) {
        if (!refused.isNull())
            refuseCertificate(refused);
        ExitWithError(error);
    }
    // Only a single book is taken as the target; zero or several end the run with a list of each
    // book's name, or "unnamed", and its URL without user info.
    if (found.size() == 1)
        return found.front().url;
    QStringList names;
    for (const AddressBookFound &book : found)
        names.append(QStringLiteral("%1 (%2)").arg(book.name.isEmpty() ? QStringLiteral("unnamed") : book.name,
                                                   book.url.toString(QUrl::RemoveUserInfo)));
    ExitWithError(QStringLiteral("The server has %1 address books: %2. Give the URL of the one to sync.")
                      .arg(found.size())
                      .arg(names.join(QStringLiteral(", "))));
}

} // namespace

int RunSyncCommand(const SyncCommand &command)
{
    const BookFolders folders = BookFoldersOf(command.book);
    const QString statePath = SyncStatePath(folders);
    SyncState state;
    QString error = ReadSyncState(statePath, state);
    if (!error.isEmpty())
        ExitWithError(error);
    // The kept address book is used only when no URL is typed, so at least one of the two must
    // exist.
    if (command.url.isEmpty() && state.settings.addressBook.isEmpty())
        ExitWithError(QStringLiteral("This book is not set up for syncing: give the address book's URL and --user."));
    const QString user = command.userGiven ? command.user : state.settings.user;
    const QUrl url = QUrl::fromUserInput(command.url);
    // Without a URL the kept fingerprint applies; with one, certificateTrustedFor chooses what, if
    // anything, is kept for that URL. A --trust-certificate value replaces both, and text
    // FingerprintFromText cannot read ends the run.
    QString trusted = command.url.isEmpty() ? state.settings.trustedCertificate : state.settings.certificateTrustedFor(url);
    if (!command.trustedCertificate.isEmpty()) {
        trusted = FingerprintFromText(command.trustedCertificate);
        if (trusted.isEmpty())
            ExitWithError(QStringLiteral("--trust-certificate takes the SHA-256 fingerprint of the server's certificate: "
                                         "64 hexadecimal digits, in pairs between colons or not."));
    }
    // No user means no password. Otherwise the command wins over the keyring, which is looked up
    // under the kept address book, or under the typed URL while none is kept.
    const QString password =
        user.isEmpty() ? QString()
        : command.passwordCommand.isEmpty()
            ? keptPassword(state.settings.addressBook.isEmpty() ? command.url : state.settings.addressBook, user)
            : passwordFrom(command.passwordCommand);

    if (!command.url.isEmpty()) {
        // The resolved book, user and fingerprint are stored first, because the CardDavClient
        // below takes its address book from state.settings.
        error = SetUpSync(state, statePath, {addressBookAt(url, user, password, trusted).toString(), user, trusted});
        if (!error.isEmpty())
            ExitWithError(error);
    }

    PhoneBookStore book = LoadedBook(folders.readFrom);
    // Kept with the state once the sync has reached the server through it.
    state.settings.trustedCertificate = trusted;
    CardDavClient server(QUrl(state.settings.addressBook), user, password, trusted);
    const SyncReport report = SyncBookInFolders(book, folders, state, server);
    // When a failed sync met a refused certificate, the fingerprint message replaces the report's
    // error.
    if (!report.ok() && !server.connection().refusedCertificate().isNull())
        refuseCertificate(server.connection().refusedCertificate());
    if (!report.ok())
        ExitWithError(report.error);
    PrintLine(SyncReportText(report));
    return 0;
}
