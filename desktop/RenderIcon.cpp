// Draws the program's SVG icon for the systems that cannot show an SVG, so that every
// icon comes from the one picture:
//   render_icon INPUT.svg SIZE OUTPUT.png   a square PNG of the given size
//   render_icon INPUT.svg OUTPUT.ico        the Windows icon: a 32×32 and a 16×16 image of
//                                           16 colours each (4 bits a pixel)

#include <QSaveFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>

namespace {

QImage render(QSvgRenderer &renderer, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

// The 16 colours every Windows display has shown since VGA, in their usual order.
const QList<QRgb> WindowsColours = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

void append16(QByteArray &bytes, quint16 value)
{
    value = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char *>(&value), 2);
}

void append32(QByteArray &bytes, quint32 value)
{
    value = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char *>(&value), 4);
}

// One icon image as the ICO file holds it: a bitmap header whose height counts the
// colour bitmap and the transparency mask, the palette, the colour bitmap (4 bits a
// pixel) and the mask (1 bit a pixel, set where the picture is transparent), both bottom
// row first, each row padded to 4 bytes. Each pixel takes the nearest of the 16 colours;
// a picture drawn in flat colours keeps its edges sharper so than with dithering.
QByteArray iconImage(const QImage &picture)
{
    const int size = picture.width();
    const QImage colours = picture.convertToFormat(QImage::Format_Indexed8, WindowsColours,
                                                   Qt::ThresholdDither | Qt::AvoidDither);
    const int colourRow = (size * 4 + 31) / 32 * 4;
    const int maskRow = (size + 31) / 32 * 4;

    QByteArray bytes;
    append32(bytes, 40);
    append32(bytes, size);
    append32(bytes, 2 * size);
    append16(bytes, 1);  // planes
    append16(bytes, 4);  // bits a pixel
    append32(bytes, 0);  // no compression
    append32(bytes, (colourRow + maskRow) * size);
    append32(bytes, 0);
    append32(bytes, 0);
    append32(bytes, 16); // colours used
    append32(bytes, 0);
    for (const QRgb colour : WindowsColours)
        append32(bytes, colour & 0xffffff); // blue, green, red, 0
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(colourRow, '\0');
        for (int x = 0; x < size; ++x) {
            const int index = qAlpha(picture.pixel(x, y)) < 128 ? 0 : colours.pixelIndex(x, y);
            row[x / 2] = char(row[x / 2] | (x % 2 ? index : index << 4));
        }
        bytes.append(row);
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(maskRow, '\0');
        for (int x = 0; x < size; ++x)
            if (qAlpha(picture.pixel(x, y)) < 128)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        bytes.append(row);
    }
    return bytes;
}

// The ICO file: its header, one directory entry an image, then the images, largest first.
QByteArray windowsIcon(QSvgRenderer &renderer)
{
    const QList<int> sizes = {32, 16};
    QList<QByteArray> images;
    for (const int size : sizes)
        images.append(iconImage(render(renderer, size)));

    QByteArray file;
    append16(file, 0);
    append16(file, 1); // an icon
    append16(file, quint16(sizes.size()));
    quint32 offset = 6 + 16 * sizes.size();
    for (int i = 0; i < sizes.size(); ++i) {
        file.append(char(sizes[i])).append(char(sizes[i])).append(char(16)).append('\0');
        append16(file, 1); // planes
        append16(file, 4); // bits a pixel
        append32(file, quint32(images[i].size()));
        append32(file, offset);
        offset += images[i].size();
    }
    for (const QByteArray &image : images)
        file.append(image);
    return file;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    const bool ico = argc == 3;
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s INPUT.svg SIZE OUTPUT.png\n       %s INPUT.svg OUTPUT.ico\n", argv[0], argv[0]);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const int size = ico ? 32 : QByteArray(argv[2]).toInt();
    const QString output = QString::fromLocal8Bit(argv[argc - 1]);

    QSvgRenderer renderer(input);
    if (!renderer.isValid() || size <= 0) {
        std::fprintf(stderr, "render_icon: cannot render %s at size %d\n", argv[1], size);
        return 1;
    }
    const bool written = ico ? writeFile(output, windowsIcon(renderer)) : render(renderer, size).save(output, "PNG");
    if (!written) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}
