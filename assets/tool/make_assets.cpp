// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the window icon and the banner picture into PNG files (run by hand when they change):
//   make_assets OUTPUT_FOLDER
#include "ListingText.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Set before main() runs, so before the QGuiApplication exists.
const QString Credit = Listing::creditLine();

// The shapes are laid out on a 32-unit grid and scaled by s: 0.5 at size 16, 8 at size 256.
QImage icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, size > 16);
    const qreal s = size / 32.0;
    // A sheet with a folded corner and numbered lines.
    QPainterPath sheet;
    sheet.moveTo(5 * s, 2 * s);
    sheet.lineTo(21 * s, 2 * s);
    sheet.lineTo(28 * s, 9 * s);
    sheet.lineTo(28 * s, 30 * s);
    sheet.lineTo(5 * s, 30 * s);
    sheet.closeSubpath();
    // At least one pixel wide: at size 16 the scaled width would be only half a pixel.
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), qMax(1.0, s)));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setBrush(QColor(0xd0, 0xd8, 0xe8));
    // The fold fills the corner the sheet's outline cuts off, from (21, 2) to (28, 9).
    p.drawPolygon(QPolygonF({QPointF(21 * s, 2 * s), QPointF(21 * s, 9 * s), QPointF(28 * s, 9 * s)}));
    for (int row = 0; row < 4; ++row) {
        // Rows start at 13, 17.5, 22 and 26.5, so the last ends at 28.5, inside the sheet's bottom
        // edge at 30.
        const qreal y = (13 + row * 4.5) * s;
        p.fillRect(QRectF(8 * s, y, 3 * s, 2 * s), QColor(0xc0, 0x30, 0x30));
        p.fillRect(QRectF(13 * s, y, (row % 2 ? 9 : 12) * s, 2 * s), QColor(0x20, 0x50, 0xa0));
    }
    return image;
}

QImage banner(int scale)
{
    const int width = 60 * scale, height = 328 * scale;
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient shade(0, 0, width, 0);
    shade.setColorAt(0, QColor(0x10, 0x2a, 0x5c));
    shade.setColorAt(1, QColor(0x2c, 0x5a, 0xa8));
    p.fillRect(image.rect(), shade);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Text set vertically, reading upwards: the description, the title, the credit line.
    p.translate(0, height);
    // From here x runs up the picture and y across it from the left: (x, y) lands on pixel (y,
    // height - x).
    p.rotate(-90);
    const QRect column(8 * scale, 0, height - 16 * scale, width);
    // Sizes and positions are given unscaled and multiplied here, so both scales share one layout.
    auto line = [&](const QString &text, int pixelSize, bool bold, int top, int lineHeight, QColor colour) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(pixelSize * scale);
        font.setBold(bold);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRect(column.left(), top * scale, column.width(), lineHeight * scale),
                   Qt::AlignHCenter | Qt::AlignVCenter, text);
    };
    // Across the 60 units the three boxes take 3 to 15, 14 to 46 and 47 to 58.
    line(QStringLiteral("Numbered text listings of folders"), 10, false, 3, 12, QColor(0xd8, 0xe4, 0xff));
    line(QStringLiteral("Varmeno"), 30, true, 14, 32, Qt::white);
    line(Credit, 8, false, 47, 11, QColor(0xd8, 0xe4, 0xff));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before banner() uses fonts.
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    bool ok = true;
    // &= does not short-circuit: after a failed save the remaining pictures are still written, and
    // the exit status is 1.
    for (int size : {16, 32, 48, 64, 128, 256})
        ok &= icon(size).save(out.filePath(QStringLiteral("varmeno-%1.png").arg(size)));
    ok &= banner(1).save(out.filePath(QStringLiteral("banner.png")));
    ok &= banner(2).save(out.filePath(QStringLiteral("banner@2x.png")));
    return ok ? 0 : 1;
}
