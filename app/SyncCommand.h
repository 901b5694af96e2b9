#pragma once

#include <QString>

// tavorine --sync [URL] [--user NAME] [--password-command CMD] [--trust-certificate SHA256]
// [--book PATH]: a two-way sync of the book with its CardDAV address book, for scripts and
// timers. With a URL (a server, a principal or an address book) it sets the book up for
// syncing and keeps the settings beside it; without one it uses those kept. The password
// never comes from an argument: it is the first line that --password-command prints, or
// else the one that the window kept in the system's keyring; the command line never writes
// the keyring. A server certificate that the system does not trust is taken only when
// --trust-certificate gives its fingerprint, which is then kept with the settings;
// otherwise the error names the fingerprint. Asks nothing; prints what the sync did and
// returns 0, or prints one "tavorine: sentence" line on standard error and returns 1.
struct SyncCommand
{
    QString url;
    QString user;
    bool userGiven = false;
    QString passwordCommand;
    QString trustedCertificate; // as typed, or empty
    QString book;
};

int RunSyncCommand(const SyncCommand &command);
