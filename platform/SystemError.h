#pragma once

#include <QString>

// The system's own words for one of its error numbers (errno on Linux, GetLastError() on
// Windows), as a phrase without a full stop, for messages that say why something failed.
QString SystemErrorText(int error);

// What kind of failure an error number stands for, where what the user can do about it
// depends on it: another program holds the file (Windows' sharing and lock violations; on
// Linux a busy file or a locked one), or the user may not use it.
enum class SystemErrorCause { Other, InUse, AccessDenied };
SystemErrorCause CauseOfSystemError(int error);
