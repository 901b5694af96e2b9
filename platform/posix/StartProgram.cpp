#include "platform/posix/StartProgram_p.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

// The signals this program ignores (SIGXFSZ, so that a save meeting the file-size limit
// fails with a reason): an ignored signal stays ignored across exec, so each is set back to
// its default in the started program.
sigset_t ignoredSignals()
{
    sigset_t ignored;
    sigemptyset(&ignored);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action = {};
        if (signal != SIGKILL && signal != SIGSTOP && sigaction(signal, nullptr, &action) == 0
            && action.sa_handler == SIG_IGN)
            sigaddset(&ignored, signal);
    }
    return ignored;
}

} // namespace

QString FindProgram(const QString &name, const QStringList &directories)
{
    const QString found = QStandardPaths::findExecutable(name, directories);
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
    posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // It runs on by itself, and with the system's signal defaults: nothing ignored, nothing blocked.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const sigset_t ignored = ignoredSignals();
    posix_spawnattr_setsigdefault(&attributes, &ignored);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);

    pid_t child = 0;
    const int error = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error == 0) {
        // Nothing waits for the started program; this only lets the system forget it when it ends.
        std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    }
    return error;
}
