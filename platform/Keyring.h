#pragma once

#include <QString>

// Passwords kept in the system's keyring, one for each address and user: the Secret Service
// (GNOME Keyring, KWallet) through libsecret on Linux, the Credential Manager on Windows.
// Nothing here ever writes a password to a file of the program's own: where no keyring
// answers (no D-Bus session, no Secret Service running, a locked keyring whose unlocking was
// refused), the calls report it and the caller asks for the password each time.
class Keyring
{
public:
    virtual ~Keyring() = default;

    struct Found
    {
        enum Status { Password, Missing, Unreachable };
        Status status = Missing;
        QString password; // with Password
        QString error;    // with Unreachable: why
    };

    // Whether a keyring answers at all, so that a window can offer to remember a password.
    virtual bool reachable() = 0;
    // Keeps the password, in place of any kept for the same address and user. An empty
    // string, or why it was not kept.
    virtual QString store(const QString &address, const QString &user, const QString &password) = 0;
    virtual Found lookUp(const QString &address, const QString &user) = 0;
    // Forgets the password; one that was never kept is no error. An empty string, or why not.
    virtual QString forget(const QString &address, const QString &user) = 0;
};

class SystemKeyring final : public Keyring
{
public:
    bool reachable() override;
    QString store(const QString &address, const QString &user, const QString &password) override;
    Found lookUp(const QString &address, const QString &user) override;
    QString forget(const QString &address, const QString &user) override;
};
