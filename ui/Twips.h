#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

// Window layouts are designed in twips, 1440 to the inch: 15 twips are one logical pixel at
// 96 dpi. This is the one place that converts; Qt's high-DPI scaling does the rest.
namespace Twips {

constexpr int PerPixel = 15;

inline int toPixels(int twips)
{
    return (twips >= 0 ? twips + PerPixel / 2 : twips - PerPixel / 2) / PerPixel;
}

inline QSize size(int width, int height)
{
    return {toPixels(width), toPixels(height)};
}

inline QRect rect(int left, int top, int width, int height)
{
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

// Places a control at its design position and size.
inline void place(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(rect(left, top, width, height));
}

// Places a label at its design position. It keeps the size its caption gives it, so that a
// font wider than the design's does not clip the caption.
inline void placeLabel(QWidget *label, int left, int top)
{
    label->move(toPixels(left), toPixels(top));
}

} // namespace Twips
