#pragma once

#include <QString>

class QWidget;

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

inline const QString ApplicationTitle = QStringLiteral("Tavorine");

// What the windows ask of the desktop around them: the program's directory and modal
// message boxes. Tests stand in for it, so no window test ever blocks on a real box.
class Platform
{
public:
    virtual ~Platform() = default;

    // The directory that holds the program's executable, and so the phone book file.
    virtual QString ProgramDirectory() const;

    // A modal message box without an icon; the first button is the default. Esc and the
    // box's close box answer Cancel where there is a Cancel button (No where there is Yes and
    // No alone, so that backing out never agrees to anything). An empty title gives
    // the application title.
    virtual MessageAnswer ShowMessage(QWidget *owner, const QString &text, const QString &title = {},
                                      MessageButtons buttons = MessageButtons::Ok);
};
