#pragma once
// The user's side of the windows' prompts in a test: messages are recorded, and
// questions and file dialogs are recorded and answered by what the test sets. A
// prompt the test has not set an answer for fails the test: the program would have
// waited for the user there.
#include "app/Prompts.h"

#include <QList>
#include <QtTest>
#include <functional>

class TestPrompts final : public Prompts {
public:
    QStringList messages;     // every message, in order
    QStringList questions;    // every question's text, in order
    QList<FileChoice> files;  // every file dialog, in order

    // Called with each message after it has been recorded. Nested event loops may
    // run inside it, as inside the modal box.
    std::function<void(const QString &text)> onMessage;
    // The index of the button the user chooses; -1: the box closed without one.
    std::function<int(const QString &text, const QStringList &buttons)> answer;
    // The file the user chooses to save to or to open; empty: cancelled.
    std::function<QString()> chooseSave;
    std::function<QString()> chooseOpen;
    // The folder the user chooses; empty: cancelled.
    std::function<QString()> chooseFolder;

    void message(const QString &text) override
    {
        messages << text;
        if (onMessage)
            onMessage(text);
    }
    int question(const QString &text, const QStringList &buttons) override
    {
        questions << text;
        if (!answer) {
            unexpected("question", text);
            return -1;
        }
        return answer(text, buttons);
    }
    QString fileToSave(const FileChoice &choice) override { return chosen(choice, chooseSave, "file to save"); }
    QString fileToOpen(const FileChoice &choice) override { return chosen(choice, chooseOpen, "file to open"); }
    QString folderToUse(const QString &caption, const QString &) override
    {
        FileChoice choice;
        choice.caption = caption;
        return chosen(choice, chooseFolder, "folder");
    }

private:
    QString chosen(const FileChoice &choice, const std::function<QString()> &is, const char *what)
    {
        files << choice;
        if (!is) {
            unexpected(what, choice.filter);
            return {};
        }
        return is();
    }
    static void unexpected(const char *what, const QString &text)
    {
        const QByteArray failure = QByteArray("no answer set for the ") + what + ": " + text.toUtf8();
        QTest::qFail(failure.constData(), __FILE__, __LINE__);
    }
};
