#pragma once

#include <QDialog>

class QRadioButton;

// Asks what File > Print is to print: the phone list of the whole book, or the entry
// selected in the window. "Preview" goes on to the print preview, from which the system's
// print dialog prints it.
class PrintChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    PrintChoiceDialog(QWidget *parent, int entries, const QString &selectedName);

    bool phoneList() const;

    QRadioButton *optPhoneList;
    QRadioButton *optSelectedEntry;
};
