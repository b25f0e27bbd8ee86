// Water and rock densities, chosen for the rest of the session: a layer of water bodies
// (polygons with their level, or a raster of surface heights), the sea level, the water's
// density and a raster of rock densities.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QString>

namespace kestrum {

class DialogHost;

struct WaterChoice {
    QString water;  // empty: no water bodies
    QString levelField = QStringLiteral("level");
    bool sea = false;
    double seaLevel = 0;        // metres
    double waterDensity = 1.0;  // g/cm3
    QString densityRaster;      // empty: --density everywhere
    bool Any() const { return !water.isEmpty() || sea || !densityRaster.isEmpty(); }
    // For the status line: what is taken, in a few words; empty when nothing.
    QString Summary() const;
};

class WaterDialog : public QDialog {
    Q_OBJECT
  public:
    // dialogs: for the file pickers; numbers are shown and read in the locale (either
    // decimal mark is taken).
    WaterDialog(const WaterChoice& choice, DialogHost& dialogs, QWidget* parent = nullptr);

    QLineEdit* Water;
    QLineEdit* LevelField;
    QCheckBox* Sea;
    QLineEdit* SeaLevel;      // metres
    QLineEdit* WaterDensity;  // g/cm3
    QLineEdit* DensityRaster;

    // The choice as the fields give it; false (with the reason, Polish) when a field is not
    // usable.
    bool Choice(WaterChoice& out, QString& why) const;

    // OK: closes the dialog only when the fields are usable, else says why.
    void accept() override;

  private:
    void Pick(QLineEdit* into, const QString& filter);
    DialogHost& dialogs_;
};

}  // namespace kestrum
