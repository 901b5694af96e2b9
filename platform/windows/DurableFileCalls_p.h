#pragma once

// The Windows calls of a replacement (DurableFile.h) and of keeping the file it replaces, of
// reading, creating a missing book and its folder (BookFileAccess.h, BookLocation.h), and
// the reader's pause, one step each, so that tests can make any of them fail or do something
// in between. Each returns what its Windows call returns, with the thread's last error set.

#include <windows.h>

#include <vector>

namespace DurableFile {

class SystemCalls
{
public:
    virtual ~SystemCalls() = default;
    virtual HANDLE createNew(const wchar_t *path, DWORD attributes); // a new file, which must not exist
    virtual HANDLE openLock(const wchar_t *name);     // the book's lock, a named mutex, made when missing
    virtual DWORD lock(HANDLE lock, DWORD milliseconds); // waits for it: WAIT_OBJECT_0, WAIT_TIMEOUT, ...
    virtual BOOL unlock(HANDLE lock);                    // gives it up
    virtual BOOL rename(const wchar_t *from, const wchar_t *to);
    virtual BOOL write(HANDLE file, const char *data, DWORD size, DWORD *written);
    virtual BOOL setAttributes(HANDLE file, DWORD attributes);
    // Gives the file an access list: its own entries, and the folder's inherited ones unless it is protected.
    virtual DWORD setAccessList(HANDLE file, PACL accessList, bool isProtected); // ERROR_SUCCESS or the error
    virtual BOOL flush(HANDLE file);
    virtual BOOL close(HANDLE file);
    virtual BOOL replace(const wchar_t *replacement, const wchar_t *replaced); // in one step, through to the disk
    virtual BOOL createDirectory(const wchar_t *path); // the book's folder, where it is missing
    virtual void pause(int milliseconds); // before the reader reads again a file that changed meanwhile
    virtual BOOL makeLink(const wchar_t *name, const wchar_t *existing);       // a second name of the file (a hard link)
    virtual BOOL read(HANDLE file, char *into, DWORD size, DWORD *got);
    virtual BOOL readAt(HANDLE file, char *into, DWORD size, DWORD *got, ULONGLONG offset);

    // Opening a file that is there, a link followed to its end: for its attributes and final
    // name, to look through a link (and at a folder); as the book about to be replaced, for
    // its access list and to be moved; as a killed writer's leftover, the name itself; for
    // reading (a folder too, to be told apart).
    virtual HANDLE openToFollow(const wchar_t *path);
    virtual HANDLE openExisting(const wchar_t *path);
    virtual HANDLE openLeftover(const wchar_t *path);
    virtual HANDLE openForReading(const wchar_t *path);
    virtual DWORD attributes(const wchar_t *path); // INVALID_FILE_ATTRIBUTES on failure
    virtual BOOL fileInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION *into);
    // FILE_TYPE_DISK for a file on a disk; FILE_TYPE_UNKNOWN on failure, and with the last
    // error NO_ERROR where the system does not know the type.
    virtual DWORD fileType(HANDLE file);
    // The name of the open file, links followed, into size characters: its length, or 0 on
    // failure, or the size it needs where it does not fit.
    virtual DWORD finalName(HANDLE file, wchar_t *into, DWORD size);
    // The file's access list and the descriptor that holds it, to be freed with LocalFree.
    virtual DWORD readAccessList(HANDLE file, PACL *accessList, PSECURITY_DESCRIPTOR *descriptor); // ERROR_SUCCESS or the error
    virtual BOOL remove(const wchar_t *path);
    // The entries that pattern matches in its folder, all of them: ERROR_SUCCESS (also where
    // none does) or the error.
    virtual DWORD listFolder(const wchar_t *pattern, std::vector<WIN32_FIND_DATAW> &found);
};

// The calls in use: the real ones, or a test's.
SystemCalls &systemCalls();

// Makes replacements and creations use calls instead of the real ones until it is given null again.
void useSystemCallsForTesting(SystemCalls *calls);

} // namespace DurableFile
