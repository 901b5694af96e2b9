#pragma once

// While it exists, every save fails as the system would report a write that did not reach
// the disk (fdatasync failing with EIO); for the window tests, which check what the user
// is told and that nothing is lost.

#include "FaultySystemCalls.h"
#include "platform/SystemError.h"

#include <cerrno>

class FailingSave
{
public:
    FailingSave() { calls_.failures[SaveStep::SyncData] = EIO; }

    // The system's reason, as the report to the user gives it.
    static QString reason() { return SystemErrorText(EIO); }

private:
    FaultySystemCalls calls_;
};
