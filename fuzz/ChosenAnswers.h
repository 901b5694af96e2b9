#pragma once

// The file system's answers that a fuzz input chooses, given through the seams of the book's
// file code: one kind of system call of the next save or load failing with a chosen error
// (through the tests' FaultySystemCalls), links that seem to belong to another user, and the
// next load's file that keeps changing, cannot be read, is written by another program once
// while it is read, or seems larger than it is (as a sparse file does). Its clocks move on by
// each pause, so that no wait is ever waited out; every other call is the real one.

#include "platform/BookFileAccess.h"
#include "tests/posix/FaultySystemCalls.h"

#include <functional>
#include <optional>

// The steps an input can make fail, in the order in which its bytes name them; new ones go
// at the end, so that the corpus's bytes below the former count name what they named. A save
// never gives the book another owner here, since the target saves as the book's owner.
constexpr SaveStep FailableSteps[] = {
    SaveStep::OpenDirectory, SaveStep::LockDirectory, SaveStep::Status, SaveStep::MayWrite,
    SaveStep::ListDirectory, SaveStep::OpenLeftover, SaveStep::OpenUnnamed, SaveStep::OpenNamed,
    SaveStep::LockFile, SaveStep::FileStatus, SaveStep::NameStatus, SaveStep::LinkStatus,
    SaveStep::ReadLink, SaveStep::ListAttributes, SaveStep::RemoveAttribute, SaveStep::GiveMode,
    SaveStep::Write, SaveStep::SyncData, SaveStep::Duplicate, SaveStep::Close,
    SaveStep::GiveName, SaveStep::Rename, SaveStep::Remove, SaveStep::SyncDirectory,
    SaveStep::CreateNew, SaveStep::OpenForReading, SaveStep::ReadAttribute, SaveStep::GiveAttribute,
    SaveStep::MakeLink, SaveStep::Read, SaveStep::ReadAt, SaveStep::MakeDirectory,
};

enum class ReadAnswer { KeepsChanging, Fails, ChangesOnce, SeemsLarger, Count };

class ChosenAnswers : public FaultySystemCalls
{
public:
    ChosenAnswers();
    ~ChosenAnswers() override;

    // Every call of the step fails with the error, until failNothing().
    void failEveryCall(SaveStep step, int error);
    void failNothing() { failures.clear(); }
    std::optional<SaveStep> failing() const;
    int failingError() const;

    bool linksOfAnotherUser = false;   // every link seems to be another user's
    std::optional<ReadAnswer> nextRead; // for each file opened for reading; ChangesOnce ends itself
    std::function<void()> writeDuringRead; // another program's write, for ChangesOnce

    // Whether the failing call, with its error, leaves a save able to go on: the steps that
    // only clear leftovers or that the file system may lack, and the folder's sync, after
    // which the save is in place though unconfirmed.
    bool failingLeavesSavesPossible() const;

    int linkStatus(const char *path, struct stat *into) override;
    qint64 steadyNanoseconds() override;
    qint64 fileClockNanoseconds() override;
    void pause(int milliseconds) override;

private:
    std::unique_ptr<BookFileAccess::ReadableFile> chosenFile(std::unique_ptr<BookFileAccess::ReadableFile> file);

    qint64 paused_ = 0; // nanoseconds
};
