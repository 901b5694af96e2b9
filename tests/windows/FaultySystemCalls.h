#pragma once

// Stands in for the Windows calls of a save, a load and the creation of a missing book and
// its folder while it exists, failing the steps a test names; the other steps are the real
// calls, and the reader's pauses are only counted.

#include "platform/windows/DurableFileCalls_p.h"

#include <QList>
#include <QMap>

#include <string>

#include <functional>

enum class SaveStep {
    CreateNew, OpenLock, Lock, Rename, Write, SetAttributes, SetAccessList, Flush, Close, Replace, MakeDirectory, MakeLink, Read,
    ReadAt, OpenToFollow, OpenExisting, OpenLeftover, OpenForReading, Attributes, FileInformation, ReadAccessList, Remove,
    ListFolder, Unlock, FileType, FinalName
};

class FaultySystemCalls : public DurableFile::SystemCalls
{
public:
    FaultySystemCalls() { DurableFile::useSystemCallsForTesting(this); }
    ~FaultySystemCalls() override { DurableFile::useSystemCallsForTesting(nullptr); }
    FaultySystemCalls(const FaultySystemCalls &) = delete;
    FaultySystemCalls &operator=(const FaultySystemCalls &) = delete;

    QMap<SaveStep, DWORD> failures;       // the error each of these steps fails with, every time
    QMap<SaveStep, int> spared;           // how many first calls of a step in failures succeed all the same
    int shortWrites = 0;                  // the first writes write only half their bytes (before any failure)
    std::function<void(SaveStep)> before; // runs before each step
    std::wstring lockName;                // the name of the last lock asked for
    DWORD createdAttributes = 0;          // the attributes of the last new file
    QList<int> pauses;                    // the reader's pauses, in milliseconds, none of them waited

    HANDLE createNew(const wchar_t *path, DWORD attributes) override
    {
        createdAttributes = attributes;
        return run(SaveStep::CreateNew, INVALID_HANDLE_VALUE, [&] { return SystemCalls::createNew(path, attributes); });
    }
    HANDLE openLock(const wchar_t *name) override
    {
        lockName = name;
        return run(SaveStep::OpenLock, HANDLE(nullptr), [&] { return SystemCalls::openLock(name); });
    }
    DWORD lock(HANDLE lock, DWORD milliseconds) override
    {
        return run(SaveStep::Lock, DWORD(WAIT_FAILED), [&] { return SystemCalls::lock(lock, milliseconds); });
    }
    BOOL unlock(HANDLE lock) override
    {
        return run(SaveStep::Unlock, FALSE, [&] { return SystemCalls::unlock(lock); });
    }
    BOOL rename(const wchar_t *from, const wchar_t *to) override
    {
        return run(SaveStep::Rename, FALSE, [&] { return SystemCalls::rename(from, to); });
    }
    BOOL write(HANDLE file, const char *data, DWORD size, DWORD *written) override
    {
        if (shortWrites > 0 && size > 1) {
            --shortWrites;
            return SystemCalls::write(file, data, size / 2, written);
        }
        return run(SaveStep::Write, FALSE, [&] { return SystemCalls::write(file, data, size, written); });
    }
    BOOL setAttributes(HANDLE file, DWORD attributes) override
    {
        return run(SaveStep::SetAttributes, FALSE, [&] { return SystemCalls::setAttributes(file, attributes); });
    }
    DWORD setAccessList(HANDLE file, PACL accessList, bool isProtected) override
    {
        return runReturningError(SaveStep::SetAccessList,
                                 [&] { return SystemCalls::setAccessList(file, accessList, isProtected); });
    }
    BOOL flush(HANDLE file) override
    {
        return run(SaveStep::Flush, FALSE, [&] { return SystemCalls::flush(file); });
    }
    BOOL close(HANDLE file) override
    {
        // The handle is gone also when the close reports a failure.
        const BOOL closed = run(SaveStep::Close, FALSE, [&] { return SystemCalls::close(file); });
        if (!closed) {
            SystemCalls::close(file);
            SetLastError(failures.value(SaveStep::Close));
        }
        return closed;
    }
    BOOL replace(const wchar_t *replacement, const wchar_t *replaced) override
    {
        return run(SaveStep::Replace, FALSE, [&] { return SystemCalls::replace(replacement, replaced); });
    }
    BOOL makeLink(const wchar_t *name, const wchar_t *existing) override
    {
        return run(SaveStep::MakeLink, FALSE, [&] { return SystemCalls::makeLink(name, existing); });
    }
    BOOL read(HANDLE file, char *into, DWORD size, DWORD *got) override
    {
        return run(SaveStep::Read, FALSE, [&] { return SystemCalls::read(file, into, size, got); });
    }

    BOOL readAt(HANDLE file, char *into, DWORD size, DWORD *got, ULONGLONG offset) override
    {
        return run(SaveStep::ReadAt, FALSE, [&] { return SystemCalls::readAt(file, into, size, got, offset); });
    }
    HANDLE openToFollow(const wchar_t *path) override
    {
        return run(SaveStep::OpenToFollow, INVALID_HANDLE_VALUE, [&] { return SystemCalls::openToFollow(path); });
    }
    HANDLE openExisting(const wchar_t *path) override
    {
        return run(SaveStep::OpenExisting, INVALID_HANDLE_VALUE, [&] { return SystemCalls::openExisting(path); });
    }
    HANDLE openLeftover(const wchar_t *path) override
    {
        return run(SaveStep::OpenLeftover, INVALID_HANDLE_VALUE, [&] { return SystemCalls::openLeftover(path); });
    }
    HANDLE openForReading(const wchar_t *path) override
    {
        return run(SaveStep::OpenForReading, INVALID_HANDLE_VALUE, [&] { return SystemCalls::openForReading(path); });
    }
    DWORD attributes(const wchar_t *path) override
    {
        return run(SaveStep::Attributes, DWORD(INVALID_FILE_ATTRIBUTES), [&] { return SystemCalls::attributes(path); });
    }
    BOOL fileInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION *into) override
    {
        return run(SaveStep::FileInformation, FALSE, [&] { return SystemCalls::fileInformation(file, into); });
    }
    DWORD fileType(HANDLE file) override
    {
        return run(SaveStep::FileType, DWORD(FILE_TYPE_UNKNOWN), [&] { return SystemCalls::fileType(file); });
    }
    DWORD finalName(HANDLE file, wchar_t *into, DWORD size) override
    {
        return run(SaveStep::FinalName, DWORD(0), [&] { return SystemCalls::finalName(file, into, size); });
    }
    DWORD readAccessList(HANDLE file, PACL *accessList, PSECURITY_DESCRIPTOR *descriptor) override
    {
        return runReturningError(SaveStep::ReadAccessList,
                                 [&] { return SystemCalls::readAccessList(file, accessList, descriptor); });
    }
    BOOL remove(const wchar_t *path) override
    {
        return run(SaveStep::Remove, FALSE, [&] { return SystemCalls::remove(path); });
    }
    DWORD listFolder(const wchar_t *pattern, std::vector<WIN32_FIND_DATAW> &found) override
    {
        return runReturningError(SaveStep::ListFolder, [&] { return SystemCalls::listFolder(pattern, found); });
    }

    BOOL createDirectory(const wchar_t *path) override
    {
        return run(SaveStep::MakeDirectory, FALSE, [&] { return SystemCalls::createDirectory(path); });
    }
    void pause(int milliseconds) override { pauses.append(milliseconds); }

private:
    // Whether this call of step fails; runs what comes before it first.
    bool fails(SaveStep step)
    {
        if (before)
            before(step);
        if (!failures.contains(step))
            return false;
        if (spared.value(step) == 0)
            return true;
        --spared[step];
        return false;
    }
    template <typename Result, typename Call>
    Result run(SaveStep step, Result failed, Call call)
    {
        if (!fails(step))
            return call();
        SetLastError(failures.value(step));
        return failed;
    }
    // For the calls that return their error rather than set it.
    template <typename Call>
    DWORD runReturningError(SaveStep step, Call call)
    {
        return fails(step) ? failures.value(step) : call();
    }
};
