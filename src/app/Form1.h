// The main window.
#pragma once

#include <QWidget>

namespace kestrum {

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
};

}  // namespace kestrum
