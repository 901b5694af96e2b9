#include "platform/SystemError.h"

#include <windows.h>

QString SystemErrorText(int error)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, DWORD(error), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    // The system's sentences end in a full stop; the messages around them add their own.
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    // The number tells a support desk what the words, in the user's language, may not.
    return reason.isEmpty() ? QStringLiteral("error %1").arg(error)
                            : QStringLiteral("%1 (error %2)").arg(reason).arg(error);
}

SystemErrorCause CauseOfSystemError(int error)
{
    switch (DWORD(error)) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return SystemErrorCause::InUse;
    case ERROR_ACCESS_DENIED:
        return SystemErrorCause::AccessDenied;
    default:
        return SystemErrorCause::Other;
    }
}
