#pragma once

// Root writes through any permission; tests of what a user may not do run as one who may not.

#include "ChildProcess.h"

#include <pwd.h>
#include <unistd.h>

// Runs body in a child process without root's rights (as "nobody" when the test runs as
// root). Returns the child's exit code; the test's own process keeps its rights.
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
