#include "platform/ProcessSetup.h"

#include <windows.h>

void LetFileErrorsReachTheProgram()
{
    // The call then fails with the system's reason (ERROR_NOT_READY, ...).
    SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}
