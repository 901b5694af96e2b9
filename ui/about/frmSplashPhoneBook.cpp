/*
 * Builds the about box from design coordinates in twips: a blue window, a sunken blue frame inside
 * it, and the picture, name, version and OK button laid on the frame. Closing it deletes it, and
 * as a quit-on-close window it can end the program when it is the last such window open.
 */
#include "ui/about/frmSplashPhoneBook.h"

#include "ui/Controls.h"
#include "ui/Twips.h"

#include <QFrame>
#include <QPushButton>
#include <QSvgWidget>

namespace {

// Auto-fill is what makes a child widget paint its own Window colour; without it the parent's
// background shows through.
void paintBlue(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

frmSplashPhoneBook::frmSplashPhoneBook()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint) // a frame, but no title bar and no taskbar button
{
    setObjectName(QStringLiteral("frmSplashPhoneBook"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose);
    setAccessibleName(QStringLiteral("About Tavorine")); // it has no title bar to name it
    announceWindowsToScreenReaders();
    // 9180 × 4365 twips rounds to 612 × 291 pixels: 9180 / 15 = 612 and (4365 + 7) / 15 = 291.
    // Being fixed, placeOnScreen only centres it and never resizes it.
    setFixedSize(Twips::size(9180, 4365));
    paintBlue(this);

    auto *Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    paintBlue(Frame1);
    Twips::place(Frame1, 150, 120, 8865, 4035);

    // The pictures are in the static ui library's resources, which must be registered before the
    // SVG is loaded by its path.
    Q_INIT_RESOURCE(ui);
    auto *Image1 = new QSvgWidget(QStringLiteral(":/images/about-picture.svg"), Frame1);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The top of −600 twips rounds to −40 pixels, so the picture starts above the frame's top
    // edge.
    Twips::place(Image1, 0, -600, 5430, 5580); // the frame cuts off what lies outside it

    QLabel *lblProductName = makeLabel(Frame1, "lblProductName", QStringLiteral("Tavorine"),
                                       designFont(QStringLiteral("Arial"), 32.25, true));
    paintBlue(lblProductName);
    Twips::placeLabel(lblProductName, 4920, 240);

    QLabel *lblVersion = makeLabel(Frame1, "lblVersion", QStringLiteral("Version  2.0"),
                                   designFont(QStringLiteral("MS Sans Serif"), 13.5, true));
    paintBlue(lblVersion);
    Twips::placeLabel(lblVersion, 5640, 960);

    cmdOk = new QPushButton(QStringLiteral("&Ok"), Frame1);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setAutoDefault(true); // Enter presses it, as Space does
    Twips::place(cmdOk, 6480, 2640, 975, 375);
    connect(cmdOk, &QPushButton::clicked, this, &QWidget::close);
    // With the focus on the button, Enter and Space press it as soon as the box shows.
    cmdOk->setFocus();

    // Called last, once the fixed size is set, so the centring uses the final size.
    placeOnScreen(this);
}
