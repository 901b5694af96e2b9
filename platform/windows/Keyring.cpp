/*
 * Keeps passwords in the Windows Credential Manager as generic credentials, one per address and
 * user, under the name targetName builds. store writes one, lookUp reads it back and forget
 * deletes it. reachable probes the manager with a lookup of empty names. Any failure becomes a
 * message through failure.
 */
#include "platform/Keyring.h"

#include "platform/SystemError.h"

#include <windows.h>
#include <wincred.h>

namespace {

// The Credential Manager's name for the item, which its window shows as well.
std::wstring targetName(const QString &address, const QString &user)
{
    // For address "a" and user "b" this gives "Tavorine:a:b".
    return QStringLiteral("Tavorine:%1:%2").arg(address, user).toStdWString();
}

QString failure(DWORD code)
{
    return QStringLiteral("The Credential Manager did not answer: %1").arg(SystemErrorText(int(code)));
}

} // namespace

bool SystemKeyring::reachable()
{
    // Any answer but Unreachable counts as reachable, a missing item included.
    return lookUp(QString(), QString()).status != Found::Unreachable;
}

QString SystemKeyring::store(const QString &address, const QString &user, const QString &password)
{
    std::wstring target = targetName(address, user);
    std::wstring userName = user.toStdWString();
    const std::wstring secret = password.toStdWString();
    CREDENTIALW credential = {};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = userName.data();
    // The size is in bytes, two per wchar_t, with no closing null: "abc" takes 6.
    credential.CredentialBlobSize = DWORD(secret.size() * sizeof(wchar_t));
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<wchar_t *>(secret.data()));
    // Kept for this user on this computer, not carried to others by a roaming profile.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return CredWriteW(&credential, 0) ? QString() : failure(GetLastError());
}

Keyring::Found SystemKeyring::lookUp(const QString &address, const QString &user)
{
    Found found;
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(targetName(address, user).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        const DWORD code = GetLastError();
        // A missing item returns found as constructed, with no error text.
        if (code != ERROR_NOT_FOUND) {
            found.status = Found::Unreachable;
            found.error = failure(code);
        }
        return found;
    }
    found.status = Found::Password;
    // Dividing by sizeof(wchar_t) turns store's byte count back into characters.
    found.password = QString::fromWCharArray(reinterpret_cast<const wchar_t *>(credential->CredentialBlob),
                                             int(credential->CredentialBlobSize / sizeof(wchar_t)));
    CredFree(credential);
    return found;
}

QString SystemKeyring::forget(const QString &address, const QString &user)
{
    if (CredDeleteW(targetName(address, user).c_str(), CRED_TYPE_GENERIC, 0))
        return {};
    const DWORD code = GetLastError();
    // Forgetting an item that is not there counts as success.
    return code == ERROR_NOT_FOUND ? QString() : failure(code);
}
