#pragma once

// Root writes through any permission; tests of what a user may not do run as one who may not.

#include <functional>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs body in a child process without root's rights (as "nobody" when the test runs as
// root). Returns the child's exit code; the test's own process keeps its rights.
inline int runAsUnprivileged(const std::function<int()> &body)
{
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            const passwd *nobody = getpwnam("nobody");
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(90);
        }
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}
