#pragma once
// Drives a mode dialog from inside its modal event loop.
#include "WindowControls.h"
#include "app/TForm1.h"
#include "modes/view/ModeDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

// Presses "配置" and runs `inside` while the dialog it opened is shown; "退出"
// closes it afterwards. Returns the dialog's name, empty when none was shown.
// The multi-speed dialog's row of segment n: its source box ComboBox n+1 and its speed
// field Edit n+1.
inline QComboBox *segmentSource(const QWidget &dialog, int segment)
{
    return controlOf<QComboBox>(dialog, QStringLiteral("ComboBox%1").arg(segment + 1));
}
inline QLineEdit *segmentSpeed(const QWidget &dialog, int segment)
{
    return controlOf<QLineEdit>(dialog, QStringLiteral("Edit%1").arg(segment + 1));
}

inline QString configure(TForm1 &form, const std::function<void(ModeDialog *)> &inside = {})
{
    QString shown;
    QObject scope; // drops the timer when no dialog ran it
    QTimer::singleShot(0, &scope, [&] {
        auto *dialog = qobject_cast<ModeDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = dialog->objectName();
        if (inside)
            inside(dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
    });
    controlOf<QPushButton>(form, "Button2")->click();
    return shown;
}
