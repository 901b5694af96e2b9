// The main window's Print: the phone list or the selected entry, in Qt's print preview.

#include "ui/main/frmPhone.h"

#include "book/PhoneBookStore.h"
#include "ui/Controls.h"
#include "ui/main/NameList.h"
#include "ui/main/PrintChoiceDialog.h"
#include "ui/print/PrintedBook.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRadioButton>

void frmPhone::Print()
{
    const int selected = lstNames->currentRow();
    PrintChoiceDialog choice(this, book_.EntryCount(), selected >= 0 ? book_.NameAt(selected) : QString());
    choice.optSelectedEntry->setEnabled(selected >= 0);
    if (choice.exec() != QDialog::Accepted)
        return;
    const bool phoneList = choice.phoneList();

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(phoneList ? QStringLiteral("Phone list") : oneLine(book_.NameAt(selected)));
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("frmPrintPreview"));
    preview.setWindowTitle(phoneList ? QStringLiteral("Print Preview - Phone List")
                                     : QStringLiteral("Print Preview - %1").arg(printer.docName()));
    // The preview paints again whenever the page setup changes; the book as it is then.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, phoneList, selected](QPrinter *on) {
        if (phoneList)
            PrintPhoneList(book_, *on, QDate::currentDate());
        else if (selected < book_.EntryCount())
            PrintEntry(book_.EntryAt(selected), *on, QDate::currentDate());
    });
    preview.exec();
}
