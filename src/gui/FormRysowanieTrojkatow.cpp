/*
 * Shows terrain triangles in a modal dialog by drawing them into an off-screen picture that a
 * plain widget copies to the screen. The resize handler keeps that widget covering the dialog.
 * Rysuj first resizes the picture to the widget, then scales each axis separately from the points'
 * bounding box and fills every triangle before asking for a repaint.
 */
#include "gui/FormRysowanieTrojkatow.h"

#include <cmath>

#include <QPaintEvent>
#include <QPainter>
#include <QPoint>

#include "words/Words.h"

namespace kestrum {

TImage::TImage(QWidget* parent, const char* name, int width, int height)
    : QWidget(parent), Picture(width, height, QImage::Format_RGB32) {
    Place(this, name, 0, 0, width, height);
    // Filled with the window colour, so the picture looks empty until Rysuj draws on it.
    Picture.fill(palette().color(QPalette::Window));
}

void TImage::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Only the exposed area is cleared, then the whole picture is drawn from the top left; any
    // part of the widget beyond the picture keeps the window colour.
    p.fillRect(e->rect(), palette().color(QPalette::Window));
    p.drawImage(0, 0, Picture);
}

TFormRysowanieTrojkatow::TFormRysowanieTrojkatow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormRysowanieTrojkatow"));
    setWindowTitle(Word("gui-triangles-title"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    setSizeGripEnabled(false);
    resize(1086, 625);
    Image1 = new TImage(this, "Image1", 1086, 625);
    BitBtn1 =
        new TBitBtn(this, "BitBtn1", TBitBtn::Kind::OK, QStringLiteral("OK"), 1003, 592, 75, 25);
    BitBtn1->setDefault(true);
}

void TFormRysowanieTrojkatow::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    Image1->setGeometry(rect());
}

namespace {

// Pixel of a coordinate: halves go to the even neighbour. All vertices at one coordinate
// give no scale; they are drawn across the middle of the image instead.
int Pixel(double v, double vmin, double scale, int size) {
    if (!(scale > 0)) return size / 2;
    // Example: a width of 1086 gives dx = (xmax - xmin) / 1076; with xmin 0 and xmax 1076, dx is
    // 1, so x = 538 lands on pixel 543 and xmax on 1081, five pixels from the right edge.
    return static_cast<int>(std::nearbyint((v - vmin) / scale)) + 5;
}

}  // namespace

void TFormRysowanieTrojkatow::Rysuj(const TListaMoja<TTripleDouble>& LP,
                                    const TListaMoja<Tmatrix3int>& LT) {
    if (Image1->Picture.size() != Image1->size()) {
        Image1->Picture = QImage(Image1->size(), QImage::Format_RGB32);
    }
    QImage& image = Image1->Picture;
    const int imageWidth = image.width();
    const int imageHeight = image.height();

    QPainter p(&image);
    // Corners must land on exact pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(0, 0, imageWidth, imageHeight, QColor(192, 192, 192));
    p.setBrush(QColor(0, 128, 128));
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));

    double xmin = 1e10, ymin = 1e10, xmax = -1e10, ymax = -1e10;
    for (int i = 0; i < LP.Count(); ++i) {
        const TTripleDouble& v = LP[i];
        if (v.x < xmin) xmin = v.x;
        if (v.x > xmax) xmax = v.x;
        if (v.y < ymin) ymin = v.y;
        if (v.y > ymax) ymax = v.y;
    }
    const double dx = (xmax - xmin) / (imageWidth - 10);
    const double dy = (ymax - ymin) / (imageHeight - 10);

    for (int t = 0; t < LT.Count(); ++t) {
        const Tmatrix3int& triangle = LT[t];
        QPoint corners[3];
        for (int j = 0; j < 3; ++j) {
            const TTripleDouble& v = LP[triangle[static_cast<std::size_t>(j)]];
            corners[j] =
                QPoint(Pixel(v.x, xmin, dx, imageWidth), Pixel(v.y, ymin, dy, imageHeight));
        }
        p.drawPolygon(corners, 3);
    }
    p.end();
    Image1->update();
}

}  // namespace kestrum
