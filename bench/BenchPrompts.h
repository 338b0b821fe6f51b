#pragma once
// The prompts of a benchmark run, where nobody sits at the screen: messages are kept
// for the run's report, questions are closed without an answer, and a file dialog
// picks the file set for it (none: cancelled); a folder dialog is cancelled.
#include "app/Prompts.h"

class BenchPrompts final : public Prompts {
public:
    QStringList messages;
    QString file;

    void message(const QString &text) override { messages << text; }
    int question(const QString &, const QStringList &) override { return -1; }
    QString fileToSave(const FileChoice &) override { return file; }
    QString fileToOpen(const FileChoice &) override { return file; }
    QString folderToUse(const QString &, const QString &) override { return {}; }
};
