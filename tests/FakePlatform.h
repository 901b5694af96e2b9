#pragma once

// Stands in for the desktop in window tests: the program's directory is a temporary one
// that also holds the book, and message boxes are answered from a queue instead of blocking.

#include "platform/Platform.h"

#include <QList>
#include <QTemporaryDir>

struct ShownMessage
{
    QString text;
    QString title;
    MessageButtons buttons;
};

class FakePlatform : public Platform
{
public:
    QString ProgramDirectory() const override { return directory.path(); }
    QString BookDirectory() const override { return directory.path(); }

    MessageAnswer ShowMessage(QWidget *, const QString &text, const QString &title, MessageButtons buttons) override
    {
        shown.append({text, title, buttons});
        if (answers.isEmpty())
            return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
        return answers.takeFirst();
    }

    QTemporaryDir directory;
    QList<MessageAnswer> answers; // given in turn to the boxes the program shows
    QList<ShownMessage> shown;
};
