/*
 * Edits the water and density settings: a water layer with its level field, an optional sea level,
 * the water density and a rock-density raster. The constructor fills the fields from the given
 * choice in the locale's number format, and the sea-level field follows its checkbox. Pick fills a
 * path through the DialogHost file picker. On OK, accept closes the dialog only when Choice can
 * parse the numbers. Summary turns a stored choice into the short status-line text.
 */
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
#include "words/Words.h"

namespace kestrum {

namespace {

// Functions, not constants: the words are those of the language chosen at start-up.
QString WaterFilter() {
    return Word("gui-water-filter");
}
QString DensityFilter() {
    return Word("gui-density-raster-filter");
}

}  // namespace

// Lists the chosen parts in a fixed order: water layer, sea, density, density raster. With a water
// layer and sea at 12.34 m and density 1.025, the sea level is shown as "12.3" (one decimal) and
// the density as "1.025" (four significant digits), using the locale's decimal mark.
QString WaterChoice::Summary() const {
    QStringList parts;
    if (!water.isEmpty()) parts << Word("gui-water-sum-water");
    if (sea) parts << Word("gui-water-sum-sea").arg(QLocale().toString(seaLevel, 'f', 1));
    // The water density is listed only when water bodies or the sea are taken, since with neither
    // it is not used.
    if (!water.isEmpty() || sea)
        parts << QStringLiteral("%1 g/cm³").arg(QLocale().toString(waterDensity, 'g', 4));
    if (!densityRaster.isEmpty()) parts << Word("gui-water-sum-density-map");
    // A choice with nothing taken gives an empty string, so the caller can leave the status line
    // out.
    if (parts.isEmpty()) return {};
    return Word("gui-water-sum") + parts.join(QStringLiteral(", "));
}

WaterDialog::WaterDialog(const WaterChoice& choice, DialogHost& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("WodaIGestosci"));
    setWindowTitle(Word("gui-water-title"));
    const QLocale locale;
    Water = new QLineEdit(choice.water, this);
    Water->setMinimumWidth(320);
    LevelField = new QLineEdit(choice.levelField, this);
    Sea = new QCheckBox(Word("gui-water-sea"), this);
    Sea->setChecked(choice.sea);
    // Up to ten significant digits, so values typed earlier come back without visible rounding.
    SeaLevel = new QLineEdit(locale.toString(choice.seaLevel, 'g', 10), this);
    WaterDensity = new QLineEdit(locale.toString(choice.waterDensity, 'g', 10), this);
    DensityRaster = new QLineEdit(choice.densityRaster, this);

    // Builds one row with the field and a "…" button; the field pointer and filter are captured by
    // value so each button opens the picker for its own field.
    const auto withPicker = [this](QLineEdit* edit, const QString& filter) {
        auto* pick = new QToolButton(this);
        pick->setText(QStringLiteral("…"));
        pick->setToolTip(Word("gui-pick-file"));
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
    form->addRow(Word("gui-water-layer"), withPicker(Water, WaterFilter()));
    form->addRow(Word("gui-water-level-field"), LevelField);
    form->addRow(QString(), sea);
    form->addRow(Word("gui-water-density"), WaterDensity);
    form->addRow(Word("gui-density-raster"), withPicker(DensityRaster, DensityFilter()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // SeaLevel follows the Sea box from now on; the next line sets its initial state, since
    // toggled fires only on a change.
    connect(Sea, &QCheckBox::toggled, SeaLevel, &QLineEdit::setEnabled);
    SeaLevel->setEnabled(choice.sea);
    connect(buttons, &QDialogButtonBox::accepted, this, &WaterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &WaterDialog::reject);
}

void WaterDialog::Pick(QLineEdit* into, const QString& filter) {
    const QString chosen = dialogs_.GetOpenFileName(this, into->text(), QString(), filter, 1);
    // A cancelled picker returns an empty name and leaves the field unchanged.
    if (!chosen.isEmpty()) into->setText(chosen);
}

bool WaterDialog::Choice(WaterChoice& out, QString& why) const {
    WaterChoice c;
    c.water = Water->text().trimmed();
    c.levelField = LevelField->text().trimmed();
    c.sea = Sea->isChecked();
    c.densityRaster = DensityRaster->text().trimmed();
    // A blank level field falls back to "level", the same as the struct's default.
    if (c.levelField.isEmpty()) c.levelField = QStringLiteral("level");
    // The sea level is parsed only when the sea is checked; otherwise the result keeps the default
    // 0 and the typed text is ignored.
    if (c.sea && !LocaleNumber(SeaLevel->text(), c.seaLevel)) {
        why = Word("gui-water-sea-level-error");
        return false;
    }
    // The density must be positive even when neither water nor sea is taken; the negated test also
    // rejects NaN.
    if (!LocaleNumber(WaterDensity->text(), c.waterDensity) || !(c.waterDensity > 0)) {
        why = Word("gui-water-density-error");
        return false;
    }
    // Paths are only trimmed, not checked, and out is written only on success.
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
