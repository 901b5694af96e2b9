#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

SystemErrorCause CauseOfSystemError(int error)
{
    switch (error) {
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: // a read of a file under a mandatory lock that does not wait
        return SystemErrorCause::InUse;
    case EACCES:
    case EPERM:
        return SystemErrorCause::AccessDenied;
    default:
        return SystemErrorCause::Other;
    }
}
