#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QToolButton>

#include "gui/FakeDialogs.h"

namespace kestrum::testing {

// Every text a dialog shows a person, in a fixed order: its title, labels, check boxes, the
// tool tips of its pickers and the filters they open with (clicked, nothing chosen).
inline QStringList ShownTexts(QDialog& dialog, FakeDialogs& dialogs) {
    QStringList texts{dialog.windowTitle()};
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    for (const QCheckBox* box : dialog.findChildren<QCheckBox*>())
        texts << box->text();
    for (QToolButton* pick : dialog.findChildren<QToolButton*>()) {
        texts << pick->toolTip();
        dialogs.opens.clear();
        pick->click();
        for (const auto& open : dialogs.opens)
            texts << open.filter;
    }
    return texts;
}

// Polish and English side by side: a text the same in both was left out of the catalogues.
// Empty texts and those named in same (a format's own name) are passed over.
inline QStringList SameInBothLanguages(const QStringList& polish, const QStringList& english,
                                       const QStringList& same = {}) {
    QStringList left;
    for (qsizetype i = 0; i < polish.size() && i < english.size(); ++i)
        if (!polish[i].isEmpty() && !same.contains(polish[i]) && polish[i] == english[i])
            left << polish[i];
    if (polish.size() != english.size()) left << QStringLiteral("(a different number of texts)");
    return left;
}

}  // namespace kestrum::testing
