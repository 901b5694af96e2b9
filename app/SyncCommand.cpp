#include "app/SyncCommand.h"

#include "app/BookArgument.h"
#include "app/CommandLine.h"
#include "app/ContactCommands.h"
#include "book/BookFile.h"
#include "platform/ShellCommand.h"
#include "sync/BookSync.h"
#include "sync/CardDavClient.h"
#include "sync/ServerCertificate.h"
#include "sync/SyncState.h"

#include <QDir>
#include <QProcess>

namespace {

// How long a password helper may take: it may ask a keyring that asks its user to unlock it.
constexpr int PasswordCommandMs = 120'000;

QString passwordFrom(const QString &commandLine)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    StartShellCommand(helper, commandLine);
    if (!helper.waitForFinished(PasswordCommandMs) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        helper.kill();
        ExitWithError(QStringLiteral("--password-command failed (%1); nothing was synced.")
                          .arg(helper.error() == QProcess::FailedToStart ? QStringLiteral("it could not start")
                               : helper.state() != QProcess::NotRunning || helper.error() == QProcess::Timedout
                                   ? QStringLiteral("it did not end")
                                   : QStringLiteral("it ended with %1").arg(helper.exitCode())));
    }
    QByteArray output = helper.readAllStandardOutput();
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

// The address book that the URL leads to: the one there is, or the one it names.
QUrl addressBookAt(const QUrl &url, const QString &user, const QString &password, const QString &trustedCertificate)
{
    std::vector<AddressBookFound> found;
    QString error;
    RefusedCertificate refused;
    if (!FindAddressBooks(url, user, password, found, error, trustedCertificate, &refused)) {
        if (!refused.isNull())
            refuseCertificate(refused);
        ExitWithError(error);
    }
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
    const QString statePath = QDir(folders.saveTo).filePath(SyncStateFileName);
    SyncState state;
    QString error = ReadSyncState(statePath, state);
    if (!error.isEmpty())
        ExitWithError(error);
    if (command.url.isEmpty() && state.settings.addressBook.isEmpty())
        ExitWithError(QStringLiteral("This book is not set up for syncing: give the address book's URL and --user."));
    const QString user = command.userGiven ? command.user : state.settings.user;
    if (!user.isEmpty() && command.passwordCommand.isEmpty())
        ExitWithError(QStringLiteral("No password: give --password-command, a command that prints it."));
    const QUrl url = QUrl::fromUserInput(command.url);
    // A certificate trusted for one server is no reason to trust another's.
    const QUrl kept(state.settings.addressBook);
    QString trusted = command.url.isEmpty() || (url.host() == kept.host() && url.port() == kept.port())
                          ? state.settings.trustedCertificate
                          : QString();
    if (!command.trustedCertificate.isEmpty()) {
        trusted = FingerprintFromText(command.trustedCertificate);
        if (trusted.isEmpty())
            ExitWithError(QStringLiteral("--trust-certificate takes the SHA-256 fingerprint of the server's certificate: "
                                         "64 hexadecimal digits, in pairs between colons or not."));
    }
    const QString password = user.isEmpty() ? QString() : passwordFrom(command.passwordCommand);

    if (!command.url.isEmpty()) {
        const QString addressBook = addressBookAt(url, user, password, trusted).toString();
        // Another address book has none of the cards of the state: its first sync pairs
        // equal contacts afresh.
        if (addressBook != state.settings.addressBook) {
            state.cards.clear();
            state.syncToken.clear();
        }
        state.settings = {addressBook, user, trusted};
        error = WriteSyncState(statePath, state);
        if (!error.isEmpty())
            ExitWithError(error);
    }

    PhoneBookStore book = LoadedBook(folders.readFrom);
    // Kept with the state once the sync has reached the server through it.
    state.settings.trustedCertificate = trusted;
    CardDavClient server(QUrl(state.settings.addressBook), user, password, trusted);
    SyncHooks hooks;
    hooks.saveBook = [&book, &folders]() {
        const BookFileResult saved = SaveBookInto(book, folders);
        if (saved.outcome == BookFileOutcome::ChangedOnDisk)
            return QStringLiteral("PhoneBook.dat was changed by another program during the sync; the book was not "
                                  "changed, and the next sync takes up the work.");
        return saved.saved() ? QString() : saved.error;
    };
    hooks.saveState = [&statePath](const SyncState &written) { return WriteSyncState(statePath, written); };
    hooks.now = []() { return QDateTime::currentDateTimeUtc(); };
    const SyncReport report = SyncBook(book, state, server, hooks);
    if (!report.ok() && !server.connection().refusedCertificate().isNull())
        refuseCertificate(server.connection().refusedCertificate());
    if (!report.ok())
        ExitWithError(report.error);
    PrintLine(SyncReportText(report));
    return 0;
}
