#pragma once

#include "platform/BookLocation.h"
#include "platform/Keyring.h"

#include <QString>
#include <QStringList>

class QWidget;

// NearestQuestionMarksNo asks how to store characters that cannot be stored: as the nearest
// letters, as "?", or not at all.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, NearestQuestionMarksNo };
enum class MessageAnswer { Ok, Cancel, Yes, No, Nearest, QuestionMarks };
// The button that Enter presses: the first, or the last, which backs out (Cancel, or No).
// A question whose Yes throws work away defaults to backing out.
enum class MessageDefault { First, BackOut };

inline const QString ApplicationTitle = QStringLiteral("Tavorine");

// What the windows ask of the desktop around them: the program's directory, the phone
// book's folder, the file dialogs and modal message boxes, the keyring. Tests stand in for it, so no window test ever
// blocks on a real box or touches the user's own book.
class Platform
{
public:
    virtual ~Platform() = default;

    // The directory that holds the program's executable.
    virtual QString ProgramDirectory() const;

    // The folders that the phone book is read from and saved to: beside the program where
    // the user may write there, otherwise the user's data folder (BookLocation.h), which the
    // first save creates.
    virtual BookFolders BookLocation() const;

    // A modal message box without an icon; the first button is the default unless
    // defaultButton says otherwise. Esc and the box's close box answer Cancel where there is
    // a Cancel button (No where there is Yes and No alone, so that backing out never agrees
    // to anything). An empty title gives the application title.
    // The system's dialog for a file to write (Save) or to read (Open), of the types that
    // filters lists ("vCard (*.vcf)", ...), each a filter of Qt's file dialog. Returns the
    // file's path, empty when the user cancelled; with selectedFilter, the type the user chose.
    enum class FileDialog { Save, Open };
    virtual QString ChooseFile(QWidget *owner, FileDialog kind, const QString &title, const QStringList &filters,
                               QString *selectedFilter = nullptr);

    // The system's keyring, which keeps the sync's passwords.
    virtual Keyring &keyring();

    virtual MessageAnswer ShowMessage(QWidget *owner, const QString &text, const QString &title = {},
                                      MessageButtons buttons = MessageButtons::Ok,
                                      MessageDefault defaultButton = MessageDefault::First);
};
