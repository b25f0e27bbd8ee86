#include "gui/WaterDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/Controls.h"
#include "gui/Dialogs.h"

namespace kestrum {

namespace {

const QString kWaterFilter = QStringLiteral(
    "Warstwy wód|*.gpkg; *.shp; *.geojson; *.json; *.kml; *.tif; *.tiff; *.asc|Wszystkie pliki "
    "|*.*");
const QString kDensityFilter =
    QStringLiteral("Rastry|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd|Wszystkie pliki |*.*");

}  // namespace

QString WaterChoice::Summary() const {
    QStringList parts;
    if (!water.isEmpty()) parts << QStringLiteral("wody");
    if (sea) parts << QStringLiteral("morze do %1 m").arg(QLocale().toString(seaLevel, 'f', 1));
    if (!water.isEmpty() || sea)
        parts << QStringLiteral("%1 g/cm³").arg(QLocale().toString(waterDensity, 'g', 4));
    if (!densityRaster.isEmpty()) parts << QStringLiteral("mapa gęstości");
    if (parts.isEmpty()) return {};
    return QStringLiteral("Woda i gęstości: ") + parts.join(QStringLiteral(", "));
}

WaterDialog::WaterDialog(const WaterChoice& choice, DialogHost& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("WodaIGestosci"));
    setWindowTitle(QStringLiteral("Woda i gęstości"));
    const QLocale locale;
    Water = new QLineEdit(choice.water, this);
    Water->setMinimumWidth(320);
    LevelField = new QLineEdit(choice.levelField, this);
    Sea = new QCheckBox(QStringLiteral("Morze tam, gdzie teren leży niżej niż"), this);
    Sea->setChecked(choice.sea);
    SeaLevel = new QLineEdit(locale.toString(choice.seaLevel, 'g', 10), this);
    WaterDensity = new QLineEdit(locale.toString(choice.waterDensity, 'g', 10), this);
    DensityRaster = new QLineEdit(choice.densityRaster, this);

    const auto withPicker = [this](QLineEdit* edit, const QString& filter) {
        auto* pick = new QToolButton(this);
        pick->setText(QStringLiteral("…"));
        pick->setToolTip(QStringLiteral("Wybierz plik z dysku"));
        connect(pick, &QToolButton::clicked, this, [this, edit, filter] { Pick(edit, filter); });
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(pick);
        return row;
    };
    auto* sea = new QHBoxLayout;
    sea->addWidget(Sea);
    sea->addWidget(SeaLevel);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Wody (wielokąty albo raster lustra wody):"),
                 withPicker(Water, kWaterFilter));
    form->addRow(QStringLiteral("Pole z wysokością lustra wody:"), LevelField);
    form->addRow(QString(), sea);
    form->addRow(QStringLiteral("Gęstość wody [g/cm³]:"), WaterDensity);
    form->addRow(QStringLiteral("Mapa gęstości skał (raster) [g/cm³]:"),
                 withPicker(DensityRaster, kDensityFilter));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(Sea, &QCheckBox::toggled, SeaLevel, &QLineEdit::setEnabled);
    SeaLevel->setEnabled(choice.sea);
    connect(buttons, &QDialogButtonBox::accepted, this, &WaterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &WaterDialog::reject);
}

void WaterDialog::Pick(QLineEdit* into, const QString& filter) {
    const QString chosen = dialogs_.GetOpenFileName(this, into->text(), QString(), filter, 1);
    if (!chosen.isEmpty()) into->setText(chosen);
}

bool WaterDialog::Choice(WaterChoice& out, QString& why) const {
    WaterChoice c;
    c.water = Water->text().trimmed();
    c.levelField = LevelField->text().trimmed();
    c.sea = Sea->isChecked();
    c.densityRaster = DensityRaster->text().trimmed();
    if (c.levelField.isEmpty()) c.levelField = QStringLiteral("level");
    if (c.sea && !LocaleNumber(SeaLevel->text(), c.seaLevel)) {
        why = QStringLiteral("Poziom morza musi być liczbą metrów");
        return false;
    }
    if (!LocaleNumber(WaterDensity->text(), c.waterDensity) || !(c.waterDensity > 0)) {
        why = QStringLiteral("Gęstość wody musi być liczbą większą od zera");
        return false;
    }
    out = c;
    return true;
}

void WaterDialog::accept() {
    WaterChoice c;
    QString why;
    if (!Choice(c, why)) {
        dialogs_.MessageBox(this, why, QString());
        return;
    }
    QDialog::accept();
}

}  // namespace kestrum
