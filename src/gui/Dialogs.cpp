/*
 * Puts Qt's message boxes and file dialog behind the DialogHost calls, turns pipe-separated filter
 * lists into Qt name filters, and loads Qt's own Polish texts. Each QtDialogs method builds its
 * dialog on the stack, runs it modally with exec and turns the outcome into a plain return value,
 * so callers never keep a dialog object.
 */
#include "gui/Dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include "words/Words.h"

namespace kestrum {

namespace {

const QString kTitle = QStringLiteral("Kestrum");

// The run's texts break lines with "\n\r"; a label would show the carriage return.
QString ForDisplay(QString text) {
    return text.remove(QLatin1Char('\r'));
}

}  // namespace

bool LoadPolishQtTexts(QCoreApplication& app) {
    // Parented to the application, which then owns it; a failed load deletes it at once so that no
    // unused translator is left behind.
    auto* qt = new QTranslator(&app);
    if (!qt->load(QStringLiteral("qtbase_pl"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    // False also when the file loaded but Qt refused to install the translator.
    return QCoreApplication::installTranslator(qt);
}

QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Parts go in pairs, so a trailing description without a pattern part is dropped. Example:
    // "Dane|*.txt; *.*" splits into ["Dane", "*.txt; *.*"] and gives one filter, "Dane (*.txt *)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            // A part of spaces only, as between the semicolons of "*.txt; ;*.dat", trims to empty
            // and is skipped.
            if (t.isEmpty()) continue;
            patterns << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
        }
        result << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')');
    }
    return result;
}

QString QtDialogs::GetOpenFileName(QWidget* parent, const QString& proposedName,
                                   const QString& initialDir, const QString& filter,
                                   int selectedFilter) {
    QFileDialog dlg(parent, Word("gui-open"), initialDir);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // The result file is picked with this dialog too, so a new name must be accepted.
    dlg.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = NameFilters(filter);
    dlg.setNameFilters(filters);
    // A number outside 1..count leaves Qt's default, the first filter, selected.
    if (selectedFilter >= 1 && selectedFilter <= filters.size()) {
        dlg.selectNameFilter(filters[selectedFilter - 1]);
    }
    if (!proposedName.isEmpty()) dlg.selectFile(proposedName);
    // Cancel or closing the dialog gives an empty string, the interface's sign of a cancel.
    if (dlg.exec() != QDialog::Accepted) return {};
    const QStringList files = dlg.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void QtDialogs::MessageBox(QWidget* parent, const QString& text, const QString& detail) {
    QMessageBox box(QMessageBox::NoIcon, kTitle, ForDisplay(text), QMessageBox::Ok, parent);
    if (!detail.isEmpty()) box.setInformativeText(detail);
    box.exec();
}

bool QtDialogs::YesNo(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, kTitle, ForDisplay(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Any result other than No counts as yes.
    return box.exec() != QMessageBox::No;
}

void QtDialogs::ErrorBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, kTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

void QtDialogs::ShowModal(QDialog& dialog) {
    // The caller reads the outcome afterwards with dialog.result().
    dialog.exec();
}

}  // namespace kestrum
