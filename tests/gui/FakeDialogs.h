// Dialogs that answer as a test tells them and record what they were shown; nothing waits
// for a person.
#pragma once

#include <functional>
#include <vector>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "gui/Dialogs.h"

namespace kestrum::testing {

class FakeDialogs : public DialogHost {
  public:
    struct OpenCall {
        QString proposedName, initialDir, filter;
        int selectedFilter;
    };
    struct Shown {
        QString text, detail;
    };

    std::vector<OpenCall> opens;
    QStringList openAnswers;  // taken from the front; an empty string is a cancel
    std::vector<Shown> messages;
    QStringList questions;
    bool answerYes = true;
    QStringList errors;
    int modals = 0;
    std::function<void(QDialog&)> onModal;  // runs while the dialog is "open"

    QString GetOpenFileName(QWidget*, const QString& proposedName, const QString& initialDir,
                            const QString& filter, int selectedFilter) override {
        opens.push_back({proposedName, initialDir, filter, selectedFilter});
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    void MessageBox(QWidget*, const QString& text, const QString& detail) override {
        messages.push_back({text, detail});
    }
    bool YesNo(QWidget*, const QString& text) override {
        questions << text;
        return answerYes;
    }
    void ErrorBox(QWidget*, const QString& text) override { errors << text; }
    void ShowModal(QDialog& dialog) override {
        ++modals;
        if (onModal) onModal(dialog);
    }
};

}  // namespace kestrum::testing
