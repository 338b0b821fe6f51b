#include "app/DialogPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace {

void configure(QFileDialog &dialog, const FileChoice &choice, QFileDialog::AcceptMode mode)
{
    if (!choice.caption.isEmpty())
        dialog.setWindowTitle(choice.caption);
    dialog.setAcceptMode(mode);
    dialog.setNameFilter(choice.filter);
    if (mode == QFileDialog::AcceptSave) {
        dialog.setFileMode(QFileDialog::AnyFile);
        // "*.csv": what a name typed without a suffix gets.
        const QString suffix = choice.filter.section(QLatin1Char('.'), 1);
        if (!suffix.isEmpty())
            dialog.setDefaultSuffix(suffix);
        if (!choice.confirmReplace)
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setFileMode(choice.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
}

QString selected(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

void DialogPrompts::closeOnSignal()
{
    closing_ = true;
    // Innermost first: each box's event loop returns to the code that opened it,
    // which then meets the closed prompts.
    while (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        if (!dialog->isVisible())
            break;
        dialog->reject();
    }
}

void DialogPrompts::message(const QString &text)
{
    if (closing_) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        std::fflush(stderr);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, window_);
    box.exec();
}

int DialogPrompts::question(const QString &text, const QStringList &buttons)
{
    if (closing_)
        return -1;
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text, QMessageBox::NoButton, window_);
    QList<QAbstractButton *> added;
    // One role for all: each platform orders the roles its own way (GNOME and macOS
    // put the accepting button last), but keeps the buttons of one role in the order
    // they were added, so the buttons read as the question lists them everywhere.
    for (const QString &button : buttons)
        added << box.addButton(button, QMessageBox::ActionRole);
    if (!added.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
        box.setEscapeButton(added.last());
    }
    box.exec();
    return added.indexOf(box.clickedButton());
}

QString DialogPrompts::fileToSave(const FileChoice &choice) { return chosen(choice, QFileDialog::AcceptSave); }
QString DialogPrompts::fileToOpen(const FileChoice &choice) { return chosen(choice, QFileDialog::AcceptOpen); }

QString DialogPrompts::folderToUse(const QString &caption, const QString &start)
{
    if (closing_)
        return {};
    return QFileDialog::getExistingDirectory(window_, caption, start);
}

QString DialogPrompts::chosen(const FileChoice &choice, QFileDialog::AcceptMode mode)
{
    if (closing_)
        return {};
    if (!choice.keptAs.isEmpty())
        return selected(*keptDialog(choice, mode));
    QFileDialog dialog(window_);
    configure(dialog, choice, mode);
    return selected(dialog);
}

QFileDialog *DialogPrompts::keptDialog(const FileChoice &choice, QFileDialog::AcceptMode mode)
{
    QPointer<QFileDialog> &dialog = kept_[choice.keptAs];
    if (!dialog) {
        dialog = new QFileDialog(window_);
        dialog->setObjectName(choice.keptAs);
        configure(*dialog, choice, mode);
    }
    return dialog;
}
