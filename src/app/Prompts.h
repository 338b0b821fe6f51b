#pragma once
// Everything the windows ask of the user: a message to read, a question with
// buttons, a file to save to or to open. The program answers with modal boxes and
// file dialogs (DialogPrompts); a test answers from what it has set up. Every
// window and page of one run asks through the same Prompts.
#include <QString>
#include <QStringList>

// One file dialog, as the user sees it.
struct FileChoice {
    QString caption; // the dialog's title; empty: the platform's own
    QString filter;  // one pattern, "*.csv": a name saved without the suffix gets it
    // Saving: ask before replacing a file that is there.
    bool confirmReplace = true;
    // Opening: only a file that is there. Otherwise a typed name is taken as it is,
    // and whatever then reads the file says why it cannot.
    bool mustExist = true;
    // The object name of a dialog made on first use and kept for the next choice, so
    // that it opens where it was left; empty: a new dialog each time.
    QString keptAs;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // A modal message: returns when the user has closed it. Nested event loops may
    // run inside it.
    virtual void message(const QString &text) = 0;
    // A modal question with these buttons, the first the default and the last the
    // escape. The index of the button chosen; -1 when the box was closed without one.
    virtual int question(const QString &text, const QStringList &buttons) = 0;
    // The file chosen; empty when the user cancelled.
    virtual QString fileToSave(const FileChoice &choice) = 0;
    virtual QString fileToOpen(const FileChoice &choice) = 0;
    // A folder to keep files in, starting at start; empty when the user cancelled.
    virtual QString folderToUse(const QString &caption, const QString &start) = 0;
};
