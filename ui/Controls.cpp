#include "ui/Controls.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPushButton>
#include <QScreen>
#include <QPainter>
#include <QSvgRenderer>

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

void centreOnScreen(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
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
    setVerticalScrollBarPolicy(scrollBar == ScrollBar::Vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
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
