#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The small Find box that Windows programs have had since Notepad: what to find, whether
// the case must match, which way to go. It stays open beside the window it searches, and
// each "Find Next" (or Enter) asks that window for the next match; Esc or Cancel hides it,
// and it keeps what was typed for the next time and for F3.
class FindDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FindDialog(QWidget *parent);

    QString findWhat() const;
    bool matchCase() const;
    bool upward() const;

    // Shows the box in front, its text selected to be typed over.
    void showForTyping();

    QLineEdit *txtFindWhat;
    QCheckBox *chkMatchCase;
    QRadioButton *optUp;
    QRadioButton *optDown;
    QPushButton *cmdFindNext;
    QPushButton *cmdCancel;

signals:
    void findNextAsked();
};
