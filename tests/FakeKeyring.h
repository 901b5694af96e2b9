#pragma once

// Stands in for the system's keyring in window tests: the passwords it was given, in memory.

#include "platform/Keyring.h"

#include <QMap>
#include <QPair>

class FakeKeyring : public Keyring
{
public:
    bool reachable() override { return answers; }
    QString store(const QString &address, const QString &user, const QString &password) override
    {
        if (!answers)
            return QStringLiteral("no keyring");
        passwords[{address, user}] = password;
        return {};
    }
    Found lookUp(const QString &address, const QString &user) override
    {
        if (!answers)
            return {Found::Unreachable, {}, QStringLiteral("no keyring")};
        const auto kept = passwords.constFind({address, user});
        return kept == passwords.cend() ? Found{} : Found{Found::Password, *kept, {}};
    }
    QString forget(const QString &address, const QString &user) override
    {
        if (!answers)
            return QStringLiteral("no keyring");
        passwords.remove({address, user});
        return {};
    }

    bool answers = true; // false: no keyring is reachable
    QMap<QPair<QString, QString>, QString> passwords;
};
