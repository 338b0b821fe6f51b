#pragma once
// A window's control found by its object name. A control the window lacks fails the
// test with the control's name, and ends the run: the test cannot go on without it.
#include <QWidget>
#include <QtTest>
#include <stdexcept>

struct MissingControl : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <typename T>
T *controlOf(const QWidget &window, const QString &name)
{
    // The window's own controls first: its dialogs reuse some names (Edit1, Button1).
    T *inDialog = nullptr;
    for (T *found : window.findChildren<T *>(name)) {
        if (found->window() == &window)
            return found;
        if (!inDialog)
            inDialog = found;
    }
    if (inDialog)
        return inDialog;
    const QByteArray failure = QByteArray("the window has no ") + T::staticMetaObject.className() + " named "
        + name.toUtf8();
    QTest::qFail(failure.constData(), __FILE__, __LINE__);
    throw MissingControl(failure.toStdString());
}

template <typename T>
T *controlOf(const QWidget &window, const char *name)
{
    return controlOf<T>(window, QString::fromLatin1(name));
}
