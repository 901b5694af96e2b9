#pragma once

#include <QWidget>

class QPushButton;

// The about box: a small blue window without a title bar, closed by its one button. It
// blocks nothing and has no owner, so it may outlive the main window.
class frmSplashPhoneBook : public QWidget
{
    Q_OBJECT

public:
    frmSplashPhoneBook();

    QPushButton *cmdOk;
};
