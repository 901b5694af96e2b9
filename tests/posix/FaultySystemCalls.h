/*
 * Installs itself as DurableFile's system calls while it exists; the constructor hooks it in and
 * the destructor sets nullptr again. Each override passes its SaveStep and the real call to run.
 * run calls before, then either fails with the step's errno and -1 without making the real call,
 * or uses up one spared call, makes the real call and then calls after. write can first shorten
 * some writes, close always releases the descriptor, and syncDirectory records the folder's path.
 * The lock wait's clock and pause follow steadyClock whenever it is set.
 */
#pragma once

// Stands in for the system calls of a save (and of opening and creating a book) while it
// exists, failing the steps a test names; the other steps are the real calls. Its clock of
// the wait for the folder's lock is the real one unless a test gives it a time of its own,
// which then moves on by each pause without any waiting.

#include "platform/DurableFile.h"
#include "platform/posix/DurableFileCalls_p.h"

#include <QFile>
#include <QMap>
#include <QStringList>

#include <cerrno>
#include <functional>
#include <unistd.h>
#include <optional>

// One value for each overridden call: the keys of failures and spared, and the argument that
// before and after receive.
enum class SaveStep {
    CreateNew, OpenForReading, OpenDirectory, MakeDirectory, LockDirectory, Status, MayWrite, ListDirectory, OpenLeftover, OpenUnnamed, OpenNamed,
    LockFile, FileStatus, NameStatus, LinkStatus, ReadLink, ListAttributes, ReadAttribute, GiveAttribute,
    RemoveAttribute, GiveOwner, GiveMode, Write, ReadAt, SyncData, Duplicate, Close, GiveName, Rename, Remove, SyncDirectory,
    MakeLink, Read
};

class FaultySystemCalls : public DurableFile::SystemCalls
{
public:
    FaultySystemCalls() { DurableFile::useSystemCallsForTesting(this); }
    ~FaultySystemCalls() override { DurableFile::useSystemCallsForTesting(nullptr); }
    // The constructor hooks in this object's address, so a copy would have its own destructor
    // unhook the calls while the original still runs.
    FaultySystemCalls(const FaultySystemCalls &) = delete;
    FaultySystemCalls &operator=(const FaultySystemCalls &) = delete;

    // Once a step's spared count is used up, every later call of that step fails.
    QMap<SaveStep, int> failures;         // the error each of these steps fails with, every time
    // Only counts for steps in failures. For example, spared[Write] = 2 lets two writes through,
    // then fails the third and each one after it.
    QMap<SaveStep, int> spared;           // how many first calls of a step in failures succeed all the same
    // A shortened write skips run entirely: it calls neither before nor after, and does not use up
    // spared. A write of 1 byte is never shortened and leaves the count alone; a write of 10 bytes
    // writes 5.
    int shortWrites = 0;                  // the first writes write only half their bytes (before any failure)
    std::function<void(SaveStep)> before; // runs before each step
    std::function<void(SaveStep)> after;  // runs after each step's system call
    // Recorded before the sync, so a folder is listed even when its sync is made to fail.
    QStringList syncedFolders;            // each folder synced, in turn
    // While this is set, pause(250) moves it on by 250,000,000 nanoseconds without sleeping.
    std::optional<qint64> steadyClock;    // the lock wait's clock, in nanoseconds, when the test keeps it

    // Makes the save use named temporary files, as on file systems without unnamed ones.
    void withoutUnnamedFiles() { failures[SaveStep::OpenUnnamed] = EOPNOTSUPP; }

    int createNew(const char *path) override
    {
        return run(SaveStep::CreateNew, [&] { return SystemCalls::createNew(path); });
    }
    int openForReading(const char *path) override
    {
        return run(SaveStep::OpenForReading, [&] { return SystemCalls::openForReading(path); });
    }
    int openDirectory(const char *path) override
    {
        return run(SaveStep::OpenDirectory, [&] { return SystemCalls::openDirectory(path); });
    }
    int makeDirectory(const char *path, mode_t mode) override
    {
        return run(SaveStep::MakeDirectory, [&] { return SystemCalls::makeDirectory(path, mode); });
    }
    int lockDirectory(int directory) override
    {
        return run(SaveStep::LockDirectory, [&] { return SystemCalls::lockDirectory(directory); });
    }
    int status(const char *path, struct stat *into) override
    {
        return run(SaveStep::Status, [&] { return SystemCalls::status(path, into); });
    }
    int mayWrite(const char *path) override
    {
        return run(SaveStep::MayWrite, [&] { return SystemCalls::mayWrite(path); });
    }
    int listDirectory(int directory, QByteArrayList &names) override
    {
        return run(SaveStep::ListDirectory, [&] { return SystemCalls::listDirectory(directory, names); });
    }
    int openLeftover(int directory, const char *name) override
    {
        return run(SaveStep::OpenLeftover, [&] { return SystemCalls::openLeftover(directory, name); });
    }
    int openUnnamed(int directory) override
    {
        return run(SaveStep::OpenUnnamed, [&] { return SystemCalls::openUnnamed(directory); });
    }
    int openNamed(int directory, const char *name) override
    {
        return run(SaveStep::OpenNamed, [&] { return SystemCalls::openNamed(directory, name); });
    }
    int lockFile(int file) override
    {
        return run(SaveStep::LockFile, [&] { return SystemCalls::lockFile(file); });
    }
    int fileStatus(int file, struct stat *into) override
    {
        return run(SaveStep::FileStatus, [&] { return SystemCalls::fileStatus(file, into); });
    }
    int nameStatus(int directory, const char *name, struct stat *into) override
    {
        return run(SaveStep::NameStatus, [&] { return SystemCalls::nameStatus(directory, name, into); });
    }
    int linkStatus(const char *path, struct stat *into) override
    {
        return run(SaveStep::LinkStatus, [&] { return SystemCalls::linkStatus(path, into); });
    }
    ssize_t readLink(const char *path, char *into, size_t size) override
    {
        return run(SaveStep::ReadLink, [&] { return SystemCalls::readLink(path, into, size); });
    }
    ssize_t listAttributes(const char *path, char *into, size_t size) override
    {
        return run(SaveStep::ListAttributes, [&] { return SystemCalls::listAttributes(path, into, size); });
    }
    ssize_t readAttribute(const char *path, const char *name, char *into, size_t size) override
    {
        return run(SaveStep::ReadAttribute, [&] { return SystemCalls::readAttribute(path, name, into, size); });
    }
    int giveAttribute(int file, const char *name, const char *value, size_t size) override
    {
        return run(SaveStep::GiveAttribute, [&] { return SystemCalls::giveAttribute(file, name, value, size); });
    }
    int removeAttribute(int file, const char *name) override
    {
        return run(SaveStep::RemoveAttribute, [&] { return SystemCalls::removeAttribute(file, name); });
    }
    int giveOwner(int file, uid_t owner, gid_t group) override
    {
        return run(SaveStep::GiveOwner, [&] { return SystemCalls::giveOwner(file, owner, group); });
    }
    int giveMode(int file, mode_t mode) override
    {
        return run(SaveStep::GiveMode, [&] { return SystemCalls::giveMode(file, mode); });
    }
    ssize_t write(int file, const char *data, size_t size) override
    {
        // Shortened writes come before the check of failures, so a failing Write still lets the
        // first shortWrites calls write half their bytes.
        if (shortWrites > 0 && size > 1) {
            --shortWrites;
            return SystemCalls::write(file, data, size / 2);
        }
        return run(SaveStep::Write, [&] { return SystemCalls::write(file, data, size); });
    }
    ssize_t readAt(int file, char *into, size_t size, off_t offset) override
    {
        return run(SaveStep::ReadAt, [&] { return SystemCalls::readAt(file, into, size, offset); });
    }
    int syncData(int file) override
    {
        return run(SaveStep::SyncData, [&] { return SystemCalls::syncData(file); });
    }
    int duplicate(int file) override
    {
        return run(SaveStep::Duplicate, [&] { return SystemCalls::duplicate(file); });
    }
    int close(int file) override
    {
        // As on Linux, the descriptor is gone also when the close reports a failure.
        const int closed = run(SaveStep::Close, [&] { return SystemCalls::close(file); });
        // A failure may have been made up without the real close ever running, so the descriptor
        // is closed here for real.
        if (closed != 0)
            SystemCalls::close(file);
        // The second close can change errno, so the configured error is put back; when Close is
        // not failing, errno keeps the value it already has.
        errno = failures.value(SaveStep::Close, errno);
        return closed;
    }
    int giveName(int unnamedFile, int directory, const char *name) override
    {
        return run(SaveStep::GiveName, [&] { return SystemCalls::giveName(unnamedFile, directory, name); });
    }
    int rename(int directory, const char *from, const char *to) override
    {
        return run(SaveStep::Rename, [&] { return SystemCalls::rename(directory, from, to); });
    }
    int makeLink(int directory, const char *existing, const char *name) override
    {
        return run(SaveStep::MakeLink, [&] { return SystemCalls::makeLink(directory, existing, name); });
    }
    ssize_t read(int file, char *into, size_t size) override
    {
        return run(SaveStep::Read, [&] { return SystemCalls::read(file, into, size); });
    }
    int remove(int directory, const char *name) override
    {
        return run(SaveStep::Remove, [&] { return SystemCalls::remove(directory, name); });
    }
    int syncDirectory(int directory) override
    {
        char path[4096];
        // Linux's /proc/self/fd gives the path of the open folder; readlink returns no terminating
        // zero, so its size decides the length, and a failure records an empty name.
        const ssize_t size = ::readlink(("/proc/self/fd/" + QByteArray::number(directory)).constData(), path, sizeof path);
        syncedFolders.append(QFile::decodeName(QByteArray(path, size > 0 ? int(size) : 0)));
        return run(SaveStep::SyncDirectory, [&] { return SystemCalls::syncDirectory(directory); });
    }
    qint64 steadyNanoseconds() override { return steadyClock ? *steadyClock : SystemCalls::steadyNanoseconds(); }
    void pause(int milliseconds) override
    {
        if (steadyClock)
            *steadyClock += qint64(milliseconds) * 1000000;
        else
            SystemCalls::pause(milliseconds);
    }

private:
    // decltype(call()) lets one template return int or ssize_t, whichever the real call returns.
    template <typename Call>
    auto run(SaveStep step, Call call) -> decltype(call())
    {
        if (before)
            before(step);
        // A made-up failure returns before the real call and before after, so after only sees
        // steps that really ran.
        if (failures.contains(step) && spared.value(step) == 0) {
            errno = failures.value(step);
            return -1;
        }
        if (failures.contains(step))
            --spared[step];
        const auto result = call();
        if (after) {
            // after may make calls of its own that change errno, so the step's errno is saved and
            // restored for the caller that reads it.
            const int error = errno;
            after(step);
            errno = error;
        }
        return result;
    }
};
