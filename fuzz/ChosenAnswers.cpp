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
    BookFileAccess::wrapOpenedFilesForTesting([this](std::unique_ptr<BookFileAccess::ReadableFile> file) {
        return chosenFile(std::move(file));
    });
}

ChosenAnswers::~ChosenAnswers()
{
    BookFileAccess::wrapOpenedFilesForTesting({});
}

std::unique_ptr<BookFileAccess::ReadableFile>
ChosenAnswers::chosenFile(std::unique_ptr<BookFileAccess::ReadableFile> file)
{
    if (!nextRead)
        return file;
    return std::make_unique<ChosenFile>(std::move(file), *this, *nextRead);
}

void ChosenAnswers::failEveryCall(SaveStep step, int error)
{
    failures = {{step, error}};
}

std::optional<SaveStep> ChosenAnswers::failing() const
{
    return failures.isEmpty() ? std::nullopt : std::optional<SaveStep>(failures.firstKey());
}

int ChosenAnswers::failingError() const
{
    return failures.isEmpty() ? 0 : failures.first();
}

bool ChosenAnswers::failingLeavesSavesPossible() const
{
    const std::optional<SaveStep> step = failing();
    if (!step)
        return true;
    switch (*step) {
    case SaveStep::ListDirectory:
    case SaveStep::OpenLeftover:
    case SaveStep::LockFile:
    case SaveStep::NameStatus:
    case SaveStep::Remove:
    case SaveStep::GiveName:
    case SaveStep::SyncDirectory:
    case SaveStep::CreateNew:
    case SaveStep::Read: // read only to copy a book where there are no hard links
    case SaveStep::MakeDirectory: // only where the book's folder is missing, and the target's is there
        return true;
    case SaveStep::MakeLink: // a file system without hard links gets a copy
        return failingError() == EPERM;
    case SaveStep::LockDirectory:
        return failingError() == ENOLCK;
    case SaveStep::OpenUnnamed:
        return failingError() == EOPNOTSUPP;
    case SaveStep::ListAttributes:
    case SaveStep::RemoveAttribute:
        return failingError() == ENOTSUP;
    default:
        return false;
    }
}

int ChosenAnswers::linkStatus(const char *path, struct stat *into)
{
    const int result = FaultySystemCalls::linkStatus(path, into);
    if (result == 0 && linksOfAnotherUser && S_ISLNK(into->st_mode))
        into->st_uid = 4242;
    return result;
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
