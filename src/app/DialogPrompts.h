#pragma once
// The program's Prompts: modal message boxes and file dialogs over the main window.
#include "app/Prompts.h"

#include <QFileDialog>
#include <QHash>
#include <QPointer>

class DialogPrompts final : public Prompts {
public:
    // The window the boxes and dialogs belong to: they are centred on it and block
    // it, and the kept dialogs are its children. Set once the window exists.
    void setWindow(QWidget *window) { window_ = window; }

    // The program is closing on a signal: the boxes and dialogs open now are closed
    // unanswered, and from now on a message goes to standard error, a question gets
    // no answer (-1) and a file dialog no file.
    void closeOnSignal();

    void message(const QString &text) override;
    int question(const QString &text, const QStringList &buttons) override;
    QString fileToSave(const FileChoice &choice) override;
    QString fileToOpen(const FileChoice &choice) override;
    QString folderToUse(const QString &caption, const QString &start) override;

    // The kept dialog of a choice (keptAs), made when first needed: each one's file
    // system model reads the working directory and follows its changes for as long
    // as it lives.
    QFileDialog *keptDialog(const FileChoice &choice, QFileDialog::AcceptMode mode);

private:
    QString chosen(const FileChoice &choice, QFileDialog::AcceptMode mode);

    QPointer<QWidget> window_;
    bool closing_ = false; // closeOnSignal(): nobody answers any more
    QHash<QString, QPointer<QFileDialog>> kept_; // by keptAs
};
