#pragma once

// Runs part of a test in a forked child process: to change what only a whole process can
// (its user, its limits, its signals) without touching the test's own process, or to play
// a second copy of the program.

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

inline pid_t startChild(const std::function<int()> &body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    return child;
}

// The child's exit code, or 99 when it did not exit normally (a signal ended it).
inline int waitForChild(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// Returns body's result, or 99 when the child did not exit normally.
inline int runInChild(const std::function<int()> &body)
{
    return waitForChild(startChild(body));
}
