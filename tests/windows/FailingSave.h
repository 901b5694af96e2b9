#pragma once

// While it exists, every save fails as the system would report a write that did not reach
// the disk (FlushFileBuffers failing with ERROR_IO_DEVICE); for the window tests, which
// check what the user is told and that nothing is lost.

#include "FaultySystemCalls.h"
#include "platform/SystemError.h"

class FailingSave
{
public:
    FailingSave() { calls_.failures[SaveStep::Flush] = ERROR_IO_DEVICE; }

    // The system's reason, as the report to the user gives it.
    static QString reason() { return SystemErrorText(ERROR_IO_DEVICE); }

private:
    FaultySystemCalls calls_;
};
