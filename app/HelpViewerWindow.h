#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;

// The help viewer's window: the help file, read-only, with a search box. The help file is
// Markdown.
class HelpViewerWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HelpViewerWindow(const QString &helpFile);

    bool findNext(); // the next match of the search box's text, wrapping to the top

    QTextBrowser *page;
    QLineEdit *search;
    QLabel *status;
};
