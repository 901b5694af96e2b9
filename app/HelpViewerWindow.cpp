/*
 * Shows a Markdown help file in a QTextBrowser, with a search row above it, in a window that
 * deletes itself when closed. Enter in the search box and the Find Next button both call findNext.
 * findNext searches forward from the cursor, wraps once to the top and reports a miss in the
 * status label. A file that cannot be opened shows the reason in the page, and search is disabled.
 */
#include "app/HelpViewerWindow.h"

#include "ui/Controls.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpViewerWindow::HelpViewerWindow(const QString &helpFile)
    : page(new QTextBrowser(this)), search(new QLineEdit(this)), status(new QLabel(this))
{
    setObjectName(QStringLiteral("HelpViewerWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ProgramIcon());
    announceWindowsToScreenReaders();
    page->setObjectName(QStringLiteral("page"));
    page->setOpenExternalLinks(true);
    search->setObjectName(QStringLiteral("search"));
    search->setPlaceholderText(tr("Find in help"));
    search->setAccessibleName(tr("Find in help"));
    status->setObjectName(QStringLiteral("status"));
    // Room for "Not found" from the start, so that the search box keeps its width when it shows.
    status->setText(tr("Not found"));
    status->setMinimumWidth(status->sizeHint().width());
    status->clear();
    auto *findButton = new QPushButton(tr("Find &Next"), this);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(search, 1);
    searchRow->addWidget(findButton);
    searchRow->addWidget(status);
    auto *column = new QVBoxLayout(this);
    column->addLayout(searchRow);
    column->addWidget(page, 1);

    connect(search, &QLineEdit::returnPressed, this, &HelpViewerWindow::findNext);
    connect(findButton, &QPushButton::clicked, this, &HelpViewerWindow::findNext);
    // Esc closes the viewer, as it closes Windows' own help windows.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

    QFile file(helpFile);
    if (file.open(QIODevice::ReadOnly)) {
        setWindowTitle(tr("Help - %1").arg(QFileInfo(helpFile).fileName()));
        page->setMarkdown(QString::fromUtf8(file.readAll()));
    } else {
        setWindowTitle(tr("Help"));
        // The system's reason may end in a full stop of its own (Windows' always do).
        QString reason = file.errorString();
        // "Access is denied." loses its full stop, so that the template's own full stop is not
        // doubled.
        while (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        page->setPlainText(tr("The help file \"%1\" cannot be opened: %2.").arg(helpFile, reason));
        search->setEnabled(false);
    }
    search->setFocus();
    resize(640, 560);
    placeOnScreen(this);
}

bool HelpViewerWindow::findNext()
{
    const QString wanted = search->text();
    // An empty box neither searches nor clears an earlier "Not found".
    if (wanted.isEmpty())
        return false;
    // find starts at the current cursor and moves the cursor to the match, so each call goes on to
    // the next match.
    bool found = page->find(wanted);
    if (!found) {
        // A second search from the top covers matches above the cursor; it fails only when the
        // text appears nowhere, and then the status shows "Not found".
        page->moveCursor(QTextCursor::Start);
        found = page->find(wanted);
    }
    status->setText(found ? QString() : tr("Not found"));
    return found;
}
