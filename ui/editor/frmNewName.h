#pragma once

#include <QStringList>
#include <QWidget>

class MultiLineTextBox;
class QLineEdit;
class QPushButton;
class frmPhone;

// The entry editor. Its Save always appends its texts as a new last entry, in both modes:
// "Edit" differs from "New" only in what the editor shows when it opens. It runs beside the
// main window without blocking it, and is destroyed when it closes.
class frmNewName : public QWidget
{
    Q_OBJECT

public:
    explicit frmNewName(frmPhone &main);

    void Save();
    void Cancel();

    // Whether the texts differ from those the editor opened with: the user typed an entry
    // that closing would lose.
    bool HoldsUnsavedText() const;

    QLineEdit *txtName;
    MultiLineTextBox *txtDisplay;
    MultiLineTextBox *txtAdd;
    MultiLineTextBox *txtNotes;
    QPushButton *cmdSave;
    QPushButton *cmdCancel;

private:
    void LoadStep(); // fills the caption and the boxes for EditMode, once, as the window opens
    QStringList texts() const;

    frmPhone &main_;
    QStringList opened_; // the texts as the editor opened
};
