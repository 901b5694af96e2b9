/*
 * Finds an executable and starts it detached in its own session through posix_spawn, handing each
 * argument over as it stands.
 */
#include "platform/StartProgram.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

QString FindProgram(const QString &name, const QStringList &directories)
{
    const QString found = QStandardPaths::findExecutable(name, directories);
    // The given directories are searched first; only when they hold no such program is the search
    // path used.
    return found.isEmpty() ? QStandardPaths::findExecutable(name) : found;
}

int StartDetachedProgram(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    std::vector<QByteArray> encoded{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        encoded.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray directory = QFile::encodeName(workingDirectory);
    // The child changes to workingDirectory itself before the program starts.
    posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A new session, so the program is not in this process's group or tied to its terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID); // runs on by itself

    pid_t child = 0;
    // posix_spawn searches no path, so program must name the file; it returns the error number
    // itself rather than setting errno, and the child inherits this process's environment.
    const int error = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error == 0) {
        // Nothing waits for the started program; this only lets the system forget it when it ends.
        std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    }
    return error;
}
