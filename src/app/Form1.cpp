/*
 * Builds the main window as a fixed 645 by 516 widget.
 */
#include "app/Form1.h"

namespace kestrum {

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName("Form1");
    setWindowTitle("Kestrum");
    setFixedSize(645, 516);
}

}  // namespace kestrum
