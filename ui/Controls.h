#pragma once

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

class QPushButton;

// The kinds of control the windows are built from, with the behaviour they share.

// A font asked for by family name, point size and weight. Families the system lacks, such
// as "MS Sans Serif" and "Arial", map to a metric-similar installed font (see
// InstallFontSubstitutes).
QFont designFont(const QString &family, qreal pointSize, bool bold);

// Maps the design's Windows font families onto installed ones of similar metrics.
void InstallFontSubstitutes();

// A label that sizes itself to its caption.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, const QFont &font);

// A push button with a caption, whose "&" marks its access key, and a tooltip. It is
// never a default button, so Enter does not press it, even when it has the focus; Space
// and its access key do.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const QString &tooltip);

// Chains the keyboard focus through the controls in this order, and back to the first.
void setFocusOrder(const QList<QWidget *> &controls);

// Opens a window centred on the screen's available area; a window larger than that area
// (at a large scale factor, on a small screen) is made to fit it where its size may change,
// and never opens with its title bar above or left of the area, out of reach.
void placeOnScreen(QWidget *window);

// Brings an open window to the front, out of the taskbar if it was minimised, with the focus.
void bringToFront(QWidget *window);

// Makes screen readers announce the program's own windows that are plain widgets (the
// editor, the about box, the help viewer) as windows, named by their titles, instead of as
// fillers. Each such window's constructor calls it; it takes effect once.
void announceWindowsToScreenReaders();

// A name on one line: each line break (CR LF, CR, LF, or a Unicode line or paragraph
// separator) becomes one blank, and one at the very end is dropped.
QString oneLine(const QString &text);

// A one-line text box; read-only boxes still take the focus and let the text be copied.
QLineEdit *makeLineBox(QWidget *parent, const char *name, bool readOnly);

// From now on every change of the box's text, typed, pasted, dropped or set, makes the
// whole text one line (oneLine); the text it holds now stays as it is until then.
void keepOneLine(QLineEdit *box);

// A multi-line text box that wraps long lines. In memory line breaks are CR LF pairs. The
// box shows a CR LF pair, a lone CR and a lone LF each as one line break, but as long as
// it shows the text it was given it hands back exactly that text, so showing a text never
// rewrites it. Once the user has changed the text, every line break in it is CR LF.
class MultiLineTextBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    // A box designed with a vertical scroll bar always has it. One designed without shows
    // it only while its text is taller than the box, so that no line hides below the edge
    // without a sign; a text that fits shows none, and the box keeps its size either way.
    enum class ScrollBar { WhenTextIsTaller, Vertical };

    MultiLineTextBox(QWidget *parent, const char *name, bool readOnly, ScrollBar scrollBar);

    QString text() const;
    void setText(const QString &text);

private:
    QString given_; // the text last given to setText
    QString shown_; // the document's raw text right after it
};

// The program's icon, drawn at 16 and 32 pixels.
QIcon ProgramIcon();
