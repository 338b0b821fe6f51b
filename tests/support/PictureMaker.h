#pragma once
// What every maker of the documentation's pictures does around its own scene: an
// application with the program's font as the window has it, the folder named on the
// command line, and the main window grabbed on one of its pages.
#include "MainWindowFixture.h"
#include "app/ProgramSetup.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QTabWidget>
#include <optional>

struct PictureMaker {
    QApplication app;
    std::optional<QDir> out; // none: no folder was named, nothing to make

    PictureMaker(int &argc, char **argv) : app(argc, argv)
    {
        applyProgramFont();
        if (argc >= 2)
            out = QDir(QString::fromLocal8Bit(argv[1]));
    }

    // The window shown on page, shown (when given) scrolled into view within the page,
    // saved as name in the folder; false when it could not be saved.
    bool grab(MainWindowFixture &f, QWidget *page, const QString &name, QWidget *shown = nullptr)
    {
        f.control<QTabWidget>("PageControl1")->setCurrentWidget(page);
        f.form->show();
        app.processEvents();
        for (QWidget *w = shown ? shown->parentWidget() : nullptr; w; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                area->ensureWidgetVisible(shown, 0, 0);
                app.processEvents();
                break;
            }
        }
        return f.form->grab().save(out->filePath(name));
    }
};
