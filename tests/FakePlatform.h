#pragma once

// Stands in for the desktop in window tests: the program's directory is a temporary one,
// which holds the book too, and message boxes are answered from a queue instead of blocking.

#include "FakeKeyring.h"
#include "ui/Platform.h"

#include <QList>
#include <QTemporaryDir>

struct ShownMessage
{
    QString text;
    QString title;
    MessageButtons buttons;
    MessageDefault defaultButton;
};

class FakePlatform : public Platform
{
public:
    QString ProgramDirectory() const override { return directory.path(); }
    BookFolders BookLocation() const override
    {
        return {readFolder.isEmpty() ? BookDirectory() : directory.filePath(readFolder), BookDirectory()};
    }
    QString BookDirectory() const
    {
        return bookFolder.isEmpty() ? directory.path() : directory.filePath(bookFolder);
    }

    // Answers a file dialog with chosenFile and chosenFilter, and remembers what it offered.
    QString ChooseFile(QWidget *, FileDialog kind, const QString &title, const QStringList &filters,
                       QString *selectedFilter) override
    {
        fileDialogs.append({kind, title, filters});
        if (selectedFilter)
            *selectedFilter = chosenFilter;
        return chosenFile;
    }

    Keyring &keyring() override { return passwords; }

    MessageAnswer ShowMessage(QWidget *, const QString &text, const QString &title, MessageButtons buttons,
                              MessageDefault defaultButton) override
    {
        shown.append({text, title, buttons, defaultButton});
        if (answers.isEmpty())
            return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
        return answers.takeFirst();
    }

    QTemporaryDir directory;
    QString bookFolder; // a folder inside directory that holds the book; empty: beside the program
    QString readFolder; // a folder inside directory that the book is read from, when not bookFolder
    QList<MessageAnswer> answers; // given in turn to the boxes the program shows
    QList<ShownMessage> shown;
    struct FileDialogShown
    {
        FileDialog kind;
        QString title;
        QStringList filters;
    };
    QList<FileDialogShown> fileDialogs;
    FakeKeyring passwords;
    QString chosenFile;   // what the next file dialog answers; empty: cancelled
    QString chosenFilter;
};
