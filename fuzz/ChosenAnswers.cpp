#include "ChosenAnswers.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// How much larger a file that seems larger seems: past the size above which the reader walks
// the records' length fields before it holds any of the book.
constexpr qint64 SeemsLargerBy = qint64(96) << 20;

// A file read as the input chose.
class ChosenFile : public BookFileAccess::ReadableFile
{
public:
    ChosenFile(std::unique_ptr<ReadableFile> file, ChosenAnswers &answers, ReadAnswer answer)
        : file_(std::move(file)), answers_(answers), answer_(answer)
    {
    }

    std::optional<FileIdentity> identity(int quietMilliseconds) override
    {
        if (answer_ == ReadAnswer::KeepsChanging)
            return std::nullopt;
        std::optional<FileIdentity> identity = file_->identity(quietMilliseconds);
        if (answer_ == ReadAnswer::SeemsLarger && identity && identity->exists) {
            realSize_ = identity->size;
            identity->size += SeemsLargerBy;
        }
        return identity;
    }

    qint64 readAt(qint64 offset, char *into, qint64 size, BookFileAccess::SystemError &error) override
    {
        switch (answer_) {
        case ReadAnswer::Fails:
            error = {EIO, SystemErrorText(EIO)};
            return -1;
        case ReadAnswer::ChangesOnce:
            // Once in a load: the reader's next look at the file finds it as it now is.
            if (answers_.nextRead == ReadAnswer::ChangesOnce) {
                answers_.nextRead.reset();
                answers_.writeDuringRead();
            }
            break;
        case ReadAnswer::SeemsLarger:
            if (offset >= realSize_) {
                // What the file seems to hold past its end reads as zeros, as a sparse file's holes do.
                const qint64 zeros = std::clamp<qint64>(realSize_ + SeemsLargerBy - offset, 0, size);
                std::memset(into, 0, size_t(zeros));
                return zeros;
            }
            size = std::min(size, realSize_ - offset);
            break;
        case ReadAnswer::KeepsChanging:
        case ReadAnswer::Count:
            break;
        }
        return file_->readAt(offset, into, size, error);
    }

private:
    std::unique_ptr<ReadableFile> file_;
    ChosenAnswers &answers_;
    ReadAnswer answer_;
    qint64 realSize_ = 0;
};

} // namespace

ChosenAnswers::ChosenAnswers()
{
    DurableFile::useSystemCallsForTesting(this);
    BookFileAccess::wrapOpenedFilesForTesting([this](std::unique_ptr<BookFileAccess::ReadableFile> file) {
        return chosenFile(std::move(file));
    });
}

ChosenAnswers::~ChosenAnswers()
{
    BookFileAccess::wrapOpenedFilesForTesting({});
    DurableFile::useSystemCallsForTesting(nullptr);
}

std::unique_ptr<BookFileAccess::ReadableFile>
ChosenAnswers::chosenFile(std::unique_ptr<BookFileAccess::ReadableFile> file)
{
    if (!nextRead)
        return file;
    return std::make_unique<ChosenFile>(std::move(file), *this, *nextRead);
}

bool ChosenAnswers::failingLeavesSavesPossible() const
{
    if (!failing)
        return true;
    switch (*failing) {
    case Step::ListDirectory:
    case Step::OpenLeftover:
    case Step::LockFile:
    case Step::NameStatus:
    case Step::Remove:
    case Step::GiveName:
    case Step::SyncDirectory:
    case Step::CreateNew:
    case Step::OpenForReading:
        return true;
    case Step::LockDirectory:
        return error == ENOLCK;
    case Step::OpenUnnamed:
        return error == EOPNOTSUPP;
    case Step::ListAttributes:
    case Step::RemoveAttribute:
        return error == ENOTSUP;
    default:
        return false;
    }
}

template <typename Call>
auto ChosenAnswers::answer(Step step, Call call) -> decltype(call())
{
    if (failing != step)
        return call();
    errno = error;
    return -1;
}

int ChosenAnswers::createNew(const char *path)
{
    return answer(Step::CreateNew, [&] { return SystemCalls::createNew(path); });
}
int ChosenAnswers::openForReading(const char *path)
{
    return answer(Step::OpenForReading, [&] { return SystemCalls::openForReading(path); });
}
ssize_t ChosenAnswers::readAttribute(const char *path, const char *name, char *into, size_t size)
{
    return answer(Step::ReadAttribute, [&] { return SystemCalls::readAttribute(path, name, into, size); });
}
int ChosenAnswers::giveAttribute(int file, const char *name, const char *value, size_t size)
{
    return answer(Step::GiveAttribute, [&] { return SystemCalls::giveAttribute(file, name, value, size); });
}
int ChosenAnswers::openDirectory(const char *path)
{
    return answer(Step::OpenDirectory, [&] { return SystemCalls::openDirectory(path); });
}
int ChosenAnswers::lockDirectory(int directory)
{
    return answer(Step::LockDirectory, [&] { return SystemCalls::lockDirectory(directory); });
}
int ChosenAnswers::status(const char *path, struct stat *into)
{
    return answer(Step::Status, [&] { return SystemCalls::status(path, into); });
}
int ChosenAnswers::mayWrite(const char *path)
{
    return answer(Step::MayWrite, [&] { return SystemCalls::mayWrite(path); });
}
int ChosenAnswers::listDirectory(int directory, QByteArrayList &names)
{
    return answer(Step::ListDirectory, [&] { return SystemCalls::listDirectory(directory, names); });
}
int ChosenAnswers::openLeftover(int directory, const char *name)
{
    return answer(Step::OpenLeftover, [&] { return SystemCalls::openLeftover(directory, name); });
}
int ChosenAnswers::openUnnamed(int directory)
{
    return answer(Step::OpenUnnamed, [&] { return SystemCalls::openUnnamed(directory); });
}
int ChosenAnswers::openNamed(int directory, const char *name)
{
    return answer(Step::OpenNamed, [&] { return SystemCalls::openNamed(directory, name); });
}
int ChosenAnswers::lockFile(int file)
{
    return answer(Step::LockFile, [&] { return SystemCalls::lockFile(file); });
}
int ChosenAnswers::fileStatus(int file, struct stat *into)
{
    return answer(Step::FileStatus, [&] { return SystemCalls::fileStatus(file, into); });
}
int ChosenAnswers::nameStatus(int directory, const char *name, struct stat *into)
{
    return answer(Step::NameStatus, [&] { return SystemCalls::nameStatus(directory, name, into); });
}
int ChosenAnswers::linkStatus(const char *path, struct stat *into)
{
    const int result = answer(Step::LinkStatus, [&] { return SystemCalls::linkStatus(path, into); });
    if (result == 0 && linksOfAnotherUser && S_ISLNK(into->st_mode))
        into->st_uid = 4242;
    return result;
}
ssize_t ChosenAnswers::readLink(const char *path, char *into, size_t size)
{
    return answer(Step::ReadLink, [&] { return SystemCalls::readLink(path, into, size); });
}
ssize_t ChosenAnswers::listAttributes(const char *path, char *into, size_t size)
{
    return answer(Step::ListAttributes, [&] { return SystemCalls::listAttributes(path, into, size); });
}
int ChosenAnswers::removeAttribute(int file, const char *name)
{
    return answer(Step::RemoveAttribute, [&] { return SystemCalls::removeAttribute(file, name); });
}
int ChosenAnswers::giveMode(int file, mode_t mode)
{
    return answer(Step::GiveMode, [&] { return SystemCalls::giveMode(file, mode); });
}
ssize_t ChosenAnswers::write(int file, const char *data, size_t size)
{
    return answer(Step::Write, [&] { return SystemCalls::write(file, data, size); });
}
int ChosenAnswers::syncData(int file)
{
    return answer(Step::SyncData, [&] { return SystemCalls::syncData(file); });
}
int ChosenAnswers::duplicate(int file)
{
    return answer(Step::Duplicate, [&] { return SystemCalls::duplicate(file); });
}
int ChosenAnswers::close(int file)
{
    // The descriptor is gone also when the close reports a failure, as on Linux.
    const int closed = SystemCalls::close(file);
    return answer(Step::Close, [&] { return closed; });
}
int ChosenAnswers::giveName(int unnamedFile, int directory, const char *name)
{
    return answer(Step::GiveName, [&] { return SystemCalls::giveName(unnamedFile, directory, name); });
}
int ChosenAnswers::rename(int directory, const char *from, const char *to)
{
    return answer(Step::Rename, [&] { return SystemCalls::rename(directory, from, to); });
}
int ChosenAnswers::remove(int directory, const char *name)
{
    return answer(Step::Remove, [&] { return SystemCalls::remove(directory, name); });
}
int ChosenAnswers::syncDirectory(int directory)
{
    return answer(Step::SyncDirectory, [&] { return SystemCalls::syncDirectory(directory); });
}

// Both clocks run ahead by every pause. The other program's writes date their files well in
// the past, each at its own moment, so a clock that runs ahead hides none of them.
qint64 ChosenAnswers::steadyNanoseconds()
{
    return SystemCalls::steadyNanoseconds() + paused_;
}
qint64 ChosenAnswers::fileClockNanoseconds()
{
    return SystemCalls::fileClockNanoseconds() + paused_;
}
void ChosenAnswers::pause(int milliseconds)
{
    paused_ += qint64(milliseconds) * 1000000;
}
