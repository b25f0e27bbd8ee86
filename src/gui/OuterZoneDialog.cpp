/*
 * Edits an outer-zone choice in a dialog that opens pre-filled from the given choice, showing the
 * outer radius in kilometres while the choice keeps metres. The On box enables or greys out the
 * other fields, and the "…" button fills the raster path through the DialogHost file picker. On
 * OK, accept runs Choice to parse and check the fields; the dialog closes only if Choice succeeds,
 * and otherwise stays open with the reason shown in a message box.
 */
#include "gui/OuterZoneDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/Controls.h"
#include "gui/Dialogs.h"
#include "words/Words.h"

namespace kestrum {

namespace {

QString RasterFilter() {
    return Word("gui-outer-raster-filter");
}

}  // namespace

OuterZoneDialog::OuterZoneDialog(const OuterZoneChoice& choice, DialogHost& dialogs,
                                 QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("StrefaZewnetrzna"));
    setWindowTitle(Word("gui-outer-zone-title"));
    const QLocale locale;

    On = new QCheckBox(Word("gui-outer-zone-on"), this);
    On->setChecked(choice.on);
    RegionalDem = new QLineEdit(choice.regionalDem, this);
    RegionalDem->setMinimumWidth(320);
    auto* pick = new QToolButton(this);
    pick->setText(QStringLiteral("…"));
    pick->setToolTip(Word("gui-pick-file"));
    // Metres become kilometres with up to ten significant digits in the locale's form, so an outer
    // radius of 166700 m shows as "166.7", or "166,7" in a Polish locale.
    OuterRadius = new QLineEdit(locale.toString(choice.outerRadius / 1000, 'g', 10), this);
    Curvature = new QCheckBox(Word("gui-curvature"), this);
    Curvature->setChecked(choice.curvature);
    Tolerance = new QLineEdit(locale.toString(choice.tolerance, 'g', 10), this);

    auto* file = new QHBoxLayout;
    file->addWidget(RegionalDem);
    file->addWidget(pick);
    auto* form = new QFormLayout;
    form->addRow(Word("gui-regional-dem"), file);
    form->addRow(Word("gui-outer-radius"), OuterRadius);
    form->addRow(QString(), Curvature);
    form->addRow(Word("gui-tolerance"), Tolerance);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(On);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(pick, &QToolButton::clicked, this, &OuterZoneDialog::Pick);
    connect(On, &QCheckBox::toggled, this, &OuterZoneDialog::Enable);
    connect(buttons, &QDialogButtonBox::accepted, this, &OuterZoneDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OuterZoneDialog::reject);
    // Called once by hand because toggled fires only on a change, so without this call a dialog
    // opened with the box unchecked would leave the fields enabled.
    Enable();
}

void OuterZoneDialog::Enable() {
    for (QWidget* w : {static_cast<QWidget*>(RegionalDem), static_cast<QWidget*>(OuterRadius),
                       static_cast<QWidget*>(Curvature), static_cast<QWidget*>(Tolerance)}) {
        // Disabling only greys the fields out; Choice still checks the radius and tolerance when
        // the zone is off.
        w->setEnabled(On->isChecked());
    }
}

void OuterZoneDialog::Pick() {
    const QString chosen =
        dialogs_.GetOpenFileName(this, RegionalDem->text(), QString(), RasterFilter(), 1);
    // A cancelled picker returns an empty name, which leaves the typed path as it was.
    if (!chosen.isEmpty()) RegionalDem->setText(chosen);
}

bool OuterZoneDialog::Choice(OuterZoneChoice& out, QString& why) const {
    OuterZoneChoice c;
    c.on = On->isChecked();
    c.regionalDem = RegionalDem->text().trimmed();
    c.curvature = Curvature->isChecked();
    double km = 0, tolerance = 0;
    // The raster path is required only when the zone is on; with it off, an empty path passes.
    if (c.on && c.regionalDem.isEmpty()) {
        why = Word("gui-no-regional-dem");
        return false;
    }
    // The negated test also rejects NaN as well as zero and negative radii, since every comparison
    // with NaN is false.
    if (!LocaleNumber(OuterRadius->text(), km) || !(km > 0)) {
        why = Word("gui-outer-radius-error");
        return false;
    }
    // Zero is an allowed tolerance; negative values and NaN are rejected.
    if (!LocaleNumber(Tolerance->text(), tolerance) || !(tolerance >= 0)) {
        why = Word("gui-tolerance-error");
        return false;
    }
    // Kilometres go back to metres, so "2,5" becomes 2500.
    c.outerRadius = km * 1000;
    c.tolerance = tolerance;
    // out is written only here, so on any failure the caller's choice stays untouched.
    out = c;
    return true;
}

void OuterZoneDialog::accept() {
    OuterZoneChoice c;
    QString why;
    // The parsed choice is thrown away; this call only decides whether the dialog may close.
    if (!Choice(c, why)) {
        dialogs_.MessageBox(this, why, QString());
        return;
    }
    QDialog::accept();
}

}  // namespace kestrum
