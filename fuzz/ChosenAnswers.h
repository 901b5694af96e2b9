#pragma once

// The file system's answers that a fuzz input chooses, given through the seams of the book's
// file code: one kind of system call of the next save or load failing with a chosen error,
// links that seem to belong to another user, and the next load's file that keeps changing,
// cannot be read, is written by another program once while it is read, or seems larger than
// it is (as a sparse file does). Its clocks move on by each pause, so that no wait is ever
// waited out; every other call is the real one.

#include "platform/BookFileAccess.h"
#include "platform/posix/DurableFileCalls.h"

#include <functional>
#include <optional>

enum class Step {
    OpenDirectory, LockDirectory, Status, MayWrite, ListDirectory, OpenLeftover, OpenUnnamed, OpenNamed, LockFile,
    FileStatus, NameStatus, LinkStatus, ReadLink, ListAttributes, RemoveAttribute, GiveMode, Write, SyncData,
    Duplicate, Close, GiveName, Rename, Remove, SyncDirectory, CreateNew, OpenForReading, ReadAttribute,
    GiveAttribute, Count
};

enum class ReadAnswer { KeepsChanging, Fails, ChangesOnce, SeemsLarger, Count };

class ChosenAnswers : public DurableFile::SystemCalls
{
public:
    ChosenAnswers();
    ~ChosenAnswers() override;
    ChosenAnswers(const ChosenAnswers &) = delete;
    ChosenAnswers &operator=(const ChosenAnswers &) = delete;

    std::optional<Step> failing; // every call of this kind fails with error, until it is reset
    int error = 0;
    bool linksOfAnotherUser = false;   // every link seems to be another user's
    std::optional<ReadAnswer> nextRead; // for each file opened for reading; ChangesOnce ends itself
    std::function<void()> writeDuringRead; // another program's write, for ChangesOnce

    // Whether the failing call, with its error, leaves a save able to go on: the steps that
    // only clear leftovers or that the file system may lack, and the folder's sync, after
    // which the save is in place though unconfirmed.
    bool failingLeavesSavesPossible() const;

    int createNew(const char *path) override;
    int openForReading(const char *path) override;
    ssize_t readAttribute(const char *path, const char *name, char *into, size_t size) override;
    int giveAttribute(int file, const char *name, const char *value, size_t size) override;
    int openDirectory(const char *path) override;
    int lockDirectory(int directory) override;
    int status(const char *path, struct stat *into) override;
    int mayWrite(const char *path) override;
    int listDirectory(int directory, QByteArrayList &names) override;
    int openLeftover(int directory, const char *name) override;
    int openUnnamed(int directory) override;
    int openNamed(int directory, const char *name) override;
    int lockFile(int file) override;
    int fileStatus(int file, struct stat *into) override;
    int nameStatus(int directory, const char *name, struct stat *into) override;
    int linkStatus(const char *path, struct stat *into) override;
    ssize_t readLink(const char *path, char *into, size_t size) override;
    ssize_t listAttributes(const char *path, char *into, size_t size) override;
    int removeAttribute(int file, const char *name) override;
    int giveMode(int file, mode_t mode) override;
    ssize_t write(int file, const char *data, size_t size) override;
    int syncData(int file) override;
    int duplicate(int file) override;
    int close(int file) override;
    int giveName(int unnamedFile, int directory, const char *name) override;
    int rename(int directory, const char *from, const char *to) override;
    int remove(int directory, const char *name) override;
    int syncDirectory(int directory) override;
    qint64 steadyNanoseconds() override;
    qint64 fileClockNanoseconds() override;
    void pause(int milliseconds) override;

private:
    template <typename Call>
    auto answer(Step step, Call call) -> decltype(call());

    std::unique_ptr<BookFileAccess::ReadableFile> chosenFile(std::unique_ptr<BookFileAccess::ReadableFile> file);

    qint64 paused_ = 0; // nanoseconds
};
