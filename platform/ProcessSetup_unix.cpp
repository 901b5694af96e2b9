#include "platform/ProcessSetup.h"

#include <csignal>

void LetFileErrorsReachTheProgram()
{
    std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG
}
