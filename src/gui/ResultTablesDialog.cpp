/*
 * Edits which station tables are written beside the result file, each a CSV or a GeoPackage with
 * its own checkbox and file name. The constructor builds both rows from one table of checkbox,
 * name field and picker filter, and proposes names from the result file's name where the choice
 * has none. Enable ties each name field to its checkbox, and Pick fills a field from the
 * DialogHost file picker. On OK, accept closes the dialog only when Choice finds the names usable,
 * and otherwise shows why in a message box.
 */
#include "gui/ResultTablesDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/Dialogs.h"
#include "words/Words.h"

namespace kestrum {

namespace {

// The result file's name with another extension.
QString Beside(const QString& resultName, const char* extension) {
    // completeBaseName drops the folder and only the last extension, so "C:/data/run.v2.txt" gives
    // "run.v2", and the table names land as bare names.
    const QString base = QFileInfo(resultName).completeBaseName();
    // An empty base name, for example when no result file is named yet, falls back to a fixed
    // default name.
    return (base.isEmpty() ? QStringLiteral("Kestrum_Wynik") : base) + QLatin1String(extension);
}

}  // namespace

ResultTablesDialog::ResultTablesDialog(const ResultTablesChoice& choice, const QString& resultName,
                                       DialogHost& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("TabeleWynikowe"));
    setWindowTitle(Word("gui-tables-title"));

    Csv = new QCheckBox(Word("gui-tables-csv"), this);
    Csv->setChecked(choice.csv);
    CsvName =
        new QLineEdit(choice.csvName.isEmpty() ? Beside(resultName, ".csv") : choice.csvName, this);
    Gpkg = new QCheckBox(QStringLiteral("GeoPackage:"), this);
    Gpkg->setChecked(choice.gpkg);
    GpkgName = new QLineEdit(
        choice.gpkgName.isEmpty() ? Beside(resultName, ".gpkg") : choice.gpkgName, this);
    for (QLineEdit* name : {CsvName, GpkgName})
        name->setMinimumWidth(280);

    auto* grid = new QGridLayout;
    // One table row per output lets the loop below build both rows the same way; the order here is
    // the grid's row order.
    const struct {
        QCheckBox* on;
        QLineEdit* name;
        QString filter;
    } rows[] = {{Csv, CsvName, Word("gui-csv-filter")}, {Gpkg, GpkgName, Word("gui-gpkg-filter")}};
    int row = 0;
    for (const auto& r : rows) {
        auto* pick = new QToolButton(this);
        pick->setText(QStringLiteral("…"));
        pick->setToolTip(Word("gui-pick-file"));
        // The field pointer and filter are captured by value so that each button opens the picker
        // for its own row; with this as the context, the connection ends with the dialog.
        connect(pick, &QToolButton::clicked, this,
                [this, name = r.name, filter = r.filter] { Pick(name, filter); });
        // Both checkboxes share one Enable, which refreshes both name fields whichever box
        // changed.
        connect(r.on, &QCheckBox::toggled, this, &ResultTablesDialog::Enable);
        grid->addWidget(r.on, row, 0);
        grid->addWidget(r.name, row, 1);
        grid->addWidget(pick, row, 2);
        ++row;
    }
    auto* note = new QLabel(Word("gui-tables-note"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ResultTablesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ResultTablesDialog::reject);
    // Sets the initial enabled state, since toggled fires only on later changes.
    Enable();
}

void ResultTablesDialog::Enable() {
    CsvName->setEnabled(Csv->isChecked());
    GpkgName->setEnabled(Gpkg->isChecked());
}

void ResultTablesDialog::Pick(QLineEdit* name, const QString& filter) {
    const QString chosen = dialogs_.GetOpenFileName(this, name->text(), QString(), filter, 1);
    // A cancelled picker returns an empty name and leaves the field unchanged.
    if (!chosen.isEmpty()) name->setText(chosen);
}

bool ResultTablesDialog::Choice(ResultTablesChoice& out, QString& why) const {
    ResultTablesChoice c;
    c.csv = Csv->isChecked();
    c.csvName = CsvName->text().trimmed();
    c.gpkg = Gpkg->isChecked();
    c.gpkgName = GpkgName->text().trimmed();
    // A name is required only for a table that is checked; an unchecked table with an empty name
    // passes.
    if ((c.csv && c.csvName.isEmpty()) || (c.gpkg && c.gpkgName.isEmpty())) {
        why = Word("gui-tables-no-name");
        return false;
    }
    // GDAL writes a GeoPackage only under its own extension.
    if (c.gpkg && !c.gpkgName.endsWith(QStringLiteral(".gpkg"), Qt::CaseInsensitive)) {
        // The extension test ignores case, so "OUT.GPKG" is accepted.
        why = Word("gui-tables-gpkg-extension");
        return false;
    }
    // The trimmed texts are compared exactly, so only identical spellings count as one file.
    if (c.csv && c.gpkg && c.csvName == c.gpkgName) {
        why = Word("gui-tables-same-file");
        return false;
    }
    // The checks run in a fixed order and stop at the first failure, so only one reason is
    // reported even when several apply.
    out = c;
    return true;
}

void ResultTablesDialog::accept() {
    ResultTablesChoice c;
    QString why;
    if (!Choice(c, why)) {
        dialogs_.MessageBox(this, why, QString());
        return;
    }
    QDialog::accept();
}

}  // namespace kestrum
