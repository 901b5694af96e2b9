#include "ui/Controls.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSvgRenderer>
#include <QValidator>

QFont designFont(const QString &family, qreal pointSize, bool bold)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

void InstallFontSubstitutes()
{
    // Liberation Sans has Arial's metrics; it is also the closest to MS Sans Serif.
    for (const char *family : {"MS Sans Serif", "Arial"})
        QFont::insertSubstitutions(QString::fromLatin1(family), {QStringLiteral("Liberation Sans"),
                                                                 QStringLiteral("Arimo"),
                                                                 QStringLiteral("DejaVu Sans")});
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, const QFont &font)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->adjustSize();
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const QString &tooltip)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tooltip);
    button->setAutoDefault(false);
    return button;
}

void setFocusOrder(const QList<QWidget *> &controls)
{
    for (int i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
}

void placeOnScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window manager's frame is not known before the window shows; room for a title
    // bar and borders keeps the whole frame inside the area.
    const QStyle *style = window->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int titleBar = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const QSize room = area.size() - QSize(2 * border, titleBar + 2 * border);
    if (window->minimumSize() != window->maximumSize())
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    // A window's position is that of its frame, whose top edge is the title bar.
    const QPoint centred = area.center() - window->rect().center();
    window->move(qMax(centred.x(), area.left()), qMax(centred.y(), area.top()));
}

void bringToFront(QWidget *window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

namespace {

QAccessibleInterface *accessibleWindow(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    const QMetaObject *type = object->metaObject();
    // Asked first with the object's own class: the program's windows derive from QWidget itself.
    if (widget && widget->isWindow() && className == QLatin1String(type->className())
        && type->superClass() == &QWidget::staticMetaObject)
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

void announceWindowsToScreenReaders()
{
    static const bool installed = (QAccessible::installFactory(accessibleWindow), true);
    Q_UNUSED(installed)
}

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

QString lineBreaksToBlanks(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // a CR LF pair is one line break: its LF stands for it
        line += isLineBreak(text[i]) ? QChar(u' ') : text[i];
    }
    return line;
}

// Turns every line break into one blank, dropping one at the very end.
class OneLineValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override
    {
        const qsizetype cursor = lineBreaksToBlanks(input.left(position)).size();
        input = oneLine(input);
        position = int(qMin(cursor, input.size()));
        return Acceptable;
    }
};

} // namespace

QString oneLine(const QString &text)
{
    QString line = lineBreaksToBlanks(text);
    if (!text.isEmpty() && isLineBreak(text.back()))
        line.chop(1);
    return line;
}

void keepOneLine(QLineEdit *box)
{
    box->setValidator(new OneLineValidator(box));
}

QLineEdit *makeLineBox(QWidget *parent, const char *name, bool readOnly)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(readOnly);
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

MultiLineTextBox::MultiLineTextBox(QWidget *parent, const char *name, bool readOnly, ScrollBar scrollBar)
    : QPlainTextEdit(parent)
{
    setObjectName(QString::fromLatin1(name));
    setReadOnly(readOnly);
    if (readOnly)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(scrollBar == ScrollBar::Vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

QString MultiLineTextBox::text() const
{
    // The raw text, unlike toPlainText, keeps a no-break space as it is.
    QString shown = document()->toRawText();
    if (shown == shown_)
        return given_;
    // Enter ends a paragraph and Shift+Enter a line; both are one line break to the user.
    const QString lineBreak = QStringLiteral("\r\n");
    return shown.replace(QChar::ParagraphSeparator, lineBreak).replace(QChar::LineSeparator, lineBreak);
}

void MultiLineTextBox::setText(const QString &text)
{
    setPlainText(text); // a CR LF pair, a lone CR and a lone LF each start a new line
    given_ = text;
    shown_ = document()->toRawText();
}

namespace {

QIcon drawProgramIcon()
{
    QSvgRenderer drawing(QStringLiteral(":/images/tavorine-icon.svg"));
    QIcon icon;
    for (const int side : {16, 32}) {
        QPixmap image(side, side);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawing.render(&painter);
        painter.end();
        icon.addPixmap(image);
    }
    return icon;
}

} // namespace

QIcon ProgramIcon()
{
    Q_INIT_RESOURCE(ui); // the library is static, so its pictures are registered by hand
    // Drawn once; every window that bears it shares the pixmaps.
    static const QIcon icon = drawProgramIcon();
    return icon;
}
