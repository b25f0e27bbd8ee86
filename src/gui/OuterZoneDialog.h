// The outer zone of the correction, chosen for the rest of the session: a regional
// elevation raster beyond the reading radius out to an outer radius, the Earth's curvature
// and the tolerance of the outer zone's sum.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QString>

#include "gravity/Constants.h"
#include "outer/OuterZone.h"

namespace kestrum {

class DialogHost;

struct OuterZoneChoice {
    bool on = false;
    QString regionalDem;
    double outerRadius = kOuterRadius;  // metres
    bool curvature = true;
    double tolerance = kOuterTolerance;  // mGal
};

class OuterZoneDialog : public QDialog {
    Q_OBJECT
  public:
    // dialogs: for the raster picker; numbers are shown and read in the locale (either
    // decimal mark is taken).
    OuterZoneDialog(const OuterZoneChoice& choice, DialogHost& dialogs, QWidget* parent = nullptr);

    QCheckBox* On;
    QLineEdit* RegionalDem;
    QLineEdit* OuterRadius;  // kilometres
    QCheckBox* Curvature;
    QLineEdit* Tolerance;  // mGal

    // The choice as the fields give it; false (with the reason, Polish) when a field is not
    // usable.
    bool Choice(OuterZoneChoice& out, QString& why) const;

    // OK: closes the dialog only when the fields are usable, else says why.
    void accept() override;

  private:
    void Pick();
    void Enable();
    DialogHost& dialogs_;
};

}  // namespace kestrum
