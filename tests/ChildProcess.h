#pragma once

// Runs part of a test in a forked child process: to change what only a whole process can
// (its user, its limits, its signals) without touching the test's own process, or to play
// a second copy of the program.

#include <functional>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// Returns the child's exit code: body's result, or 99 when the child did not exit normally.
inline int runInChild(const std::function<int()> &body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// The same, without root's rights, since root writes through any permission.
inline int runAsUnprivileged(const std::function<int()> &body)
{
    return runInChild([&body] {
        if (geteuid() == 0) {
            const passwd *nobody = getpwnam("nobody");
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                return 90;
        }
        return body();
    });
}
