// Makes the guide's picture of a tuning: the page "调试" after the group "自动整定" tuned
// the simulated drive's model (load 0.5 A), answered frame by frame on its own clock, so
// the picture is the same on every machine. Usage:
//   tune-pictures OUTDIR   -> OUTDIR/tune-page.png
#include "MainWindowFixture.h"
#include "ModelLine.h"
#include "app/ProgramSetup.h"
#include "app/StepPage.h"
#include "app/TuneGroup.h"

#include <QApplication>
#include <QTabWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyProgramFont();
    if (argc < 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));

    MainWindowFixture f;
    f.control<QComboBox>("ComSelBox")->setEditText(QStringLiteral("SIM"));
    DriveDynamics dynamics;
    dynamics.loadAmps = 0.5;
    ModelLine line{*f.port, dynamics};
    line.model.setWord(RegInputMode, 12);
    line.model.setAnalogInput(0);
    auto *page = f.form->findChild<StepPage *>(QStringLiteral("TabSheet5"));
    page->test().setClock([&line] { return line.nowMs; });
    f.control<QPushButton>("Button12")->click();
    line.run();

    f.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    auto *group = controlOf<TuneGroup>(*page, "TuneGroup");
    controlOf<QPushButton>(*group, "TuneStart")->click();
    line.run([group] { return !group->tuning().isRunning(); });
    f.control<QTabWidget>("PageControl1")->setCurrentWidget(page);
    f.form->show();
    app.processEvents();
    return group->tuning().outcome() == SpeedTuning::Outcome::Met
            && f.form->grab().save(out.filePath(QStringLiteral("tune-page.png")))
        ? 0
        : 1;
}
