#include "platform/BookFileAccess.h"

#include "platform/QuietIdentity_p.h"
#include "platform/posix/DurableFileCalls_p.h"
#include "platform/posix/FileAttributes_p.h"
#include "platform/posix/LinkChain_p.h"
#include "platform/posix/FileIdentity_p.h"
#include "platform/posix/SystemPath_p.h"
#include "platform/SystemError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BookFileAccess {
namespace {

SystemError systemError(int number)
{
    return {number, SystemErrorText(number)};
}

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Ordinary;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::NamedPipe;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    return FileKind::Other;
}

FileIdentity identityOf(DurableFile::SystemCalls &calls, int file)
{
    struct stat status {};
    return calls.fileStatus(file, &status) == 0 ? IdentityOfStatus(status) : FileIdentity{};
}

class DescriptorFile : public ReadableFile
{
public:
    explicit DescriptorFile(int descriptor) : descriptor_(descriptor) {}
    ~DescriptorFile() override { DurableFile::systemCalls().close(descriptor_); }
    DescriptorFile(const DescriptorFile &) = delete;
    DescriptorFile &operator=(const DescriptorFile &) = delete;

    std::optional<FileIdentity> identity(int quietMilliseconds) override
    {
        DurableFile::SystemCalls &calls = DurableFile::systemCalls();
        return QuietIdentity([this, &calls] { return identityOf(calls, descriptor_); },
                             [&calls] { return calls.fileClockNanoseconds(); }, quietMilliseconds,
                             [&calls](qint64 nanoseconds) { calls.pause(int((nanoseconds + 999999) / 1000000)); });
    }

    qint64 readAt(qint64 offset, char *into, qint64 size, SystemError &error) override
    {
        for (;;) {
            const ssize_t got = DurableFile::systemCalls().readAt(descriptor_, into, size_t(size), off_t(offset));
            if (got >= 0)
                return got;
            if (errno != EINTR) {
                error = systemError(errno);
                return -1;
            }
        }
    }

private:
    int descriptor_;
};

FileWrapper wrapper;

// The status of the folder that holds path; false when it cannot be looked at.
bool statusOfFolder(DurableFile::SystemCalls &calls, const QByteArray &path, struct stat &folder)
{
    const int slash = path.lastIndexOf('/');
    return calls.status(slash > 0 ? path.left(slash).constData() : slash == 0 ? "/" : ".", &folder) == 0;
}

// Who would own a file made at path: this process's user, or the folder's owner where root
// makes it in another user's folder (posix/FileAttributes.h).
uid_t newFileOwner(DurableFile::SystemCalls &calls, const QByteArray &path)
{
    struct stat folder {};
    if (!statusOfFolder(calls, path, folder))
        return calls.effectiveUser();
    return NewFileAttributes(calls, folder).owner.value_or(calls.effectiveUser());
}

} // namespace

Opening openForReading(const QString &path)
{
    DurableFile::SystemCalls &calls = DurableFile::systemCalls();
    const QByteArray name = SystemPath(path);
    Opening opening;
    // The chain of links is followed here, once, and its end opened as no link, so that the
    // file whose owner the links are checked against is the file that is read.
    const LinkChainEnd end = FollowLinkChain(calls, name);
    if (end.error) {
        opening.error = systemError(end.error);
        return opening;
    }
    struct stat status {};
    if (calls.status(end.path.constData(), &status) != 0) {
        // A folder on the way that is a file: there is no book either.
        if (errno != ENOENT && errno != ENOTDIR) {
            opening.error = systemError(errno);
        } else if (end.endsInLink) {
            opening.outcome = Opening::LinkToNothing;
            opening.linkEnd = PathFromSystem(end.path);
        } else if (const LinkChainEnd::Link *link = end.untrustedLink(uint(newFileOwner(calls, end.path)))) {
            // The empty book left in its place would be made through the link.
            opening.outcome = Opening::UntrustedLink;
            opening.link = PathFromSystem(link->path);
            opening.linkEnd = PathFromSystem(link->target);
        } else {
            opening.outcome = Opening::Missing;
        }
        return opening;
    }
    // Anything but an ordinary file could block the start or is no book: it is refused
    // unopened. What is opened is checked again, in case it was swapped in between, and
    // opened without waiting, so that a named pipe swapped in cannot block either.
    if (!S_ISREG(status.st_mode)) {
        opening.outcome = Opening::NotAnOrdinaryFile;
        opening.kind = kindOf(status.st_mode);
        return opening;
    }
    const int descriptor = calls.openForReading(end.path.constData());
    if (descriptor < 0) {
        if (errno == ENOENT) {
            opening.outcome = Opening::Missing;
            return opening;
        }
        opening.error = systemError(errno);
        return opening;
    }
    std::unique_ptr<ReadableFile> file = std::make_unique<DescriptorFile>(descriptor);
    if (calls.fileStatus(descriptor, &status) != 0) {
        opening.error = systemError(errno);
        return opening;
    }
    if (!S_ISREG(status.st_mode)) {
        opening.outcome = Opening::NotAnOrdinaryFile;
        opening.kind = kindOf(status.st_mode);
        return opening;
    }
    if (const LinkChainEnd::Link *link = end.untrustedLink(uint(status.st_uid))) {
        opening.outcome = Opening::UntrustedLink;
        opening.link = PathFromSystem(link->path);
        opening.linkEnd = PathFromSystem(link->target);
        return opening;
    }
    opening.outcome = Opening::Opened;
    opening.file = wrapper ? wrapper(std::move(file)) : std::move(file);
    return opening;
}

Creation createEmpty(const QString &path, FileIdentity &identity, SystemError &error)
{
    DurableFile::SystemCalls &calls = DurableFile::systemCalls();
    const QByteArray name = SystemPath(path);
    const int file = calls.createNew(name.constData());
    if (file < 0) {
        if (errno == EEXIST)
            return Creation::AlreadyThere;
        error = systemError(errno);
        return Creation::Failed;
    }
    // A file that root makes in another user's folder is that user's (posix/FileAttributes_p.h).
    struct stat folder {};
    if (statusOfFolder(calls, name, folder)) {
        const QString notKept = GiveAttributes(calls, file, NewFileAttributes(calls, folder));
        if (!notKept.isEmpty()) {
            calls.close(file);
            calls.remove(AT_FDCWD, name.constData());
            error = {EPERM, notKept};
            return Creation::Failed;
        }
    }
    identity = identityOf(calls, file);
    calls.close(file);
    return Creation::Created;
}

void pauseBeforeReadingAgain(int milliseconds)
{
    DurableFile::systemCalls().pause(milliseconds);
}

void wrapOpenedFilesForTesting(FileWrapper wrap)
{
    wrapper = std::move(wrap);
}

} // namespace BookFileAccess
