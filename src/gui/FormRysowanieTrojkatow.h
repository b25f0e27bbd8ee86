// The triangle preview: the terrain's triangles drawn once into an image, shown modally.
#pragma once

#include <QDialog>
#include <QImage>

#include "data/ListaMoja.h"
#include "data/Typy.h"
#include "gui/Controls.h"

namespace kestrum {

// A widget that shows its picture at its top left corner; the picture is drawn on by code
// and keeps its size when the widget is resized.
class TImage : public QWidget {
    Q_OBJECT
  public:
    TImage(QWidget* parent, const char* name, int width, int height);
    QImage Picture;

  protected:
    void paintEvent(QPaintEvent* e) override;
};

class TFormRysowanieTrojkatow : public QDialog {
    Q_OBJECT
  public:
    explicit TFormRysowanieTrojkatow(QWidget* parent = nullptr);

    TImage* Image1;
    TBitBtn* BitBtn1;

    // Draws the triangles of LT, whose corners are vertices of LP, scaled so that all of LP
    // fills the image with a 5-pixel margin. A corner index outside LP raises EListError.
    void Rysuj(const TListaMoja<TTripleDouble>& LP, const TListaMoja<Tmatrix3int>& LT);

  protected:
    void resizeEvent(QResizeEvent* e) override;
};

}  // namespace kestrum
