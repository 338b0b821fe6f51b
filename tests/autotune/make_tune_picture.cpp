// Makes the guide's picture of a tuning: the page "调试" after the group "自动整定" tuned
// the simulated drive's model (load 0.5 A), answered frame by frame on its own clock, so
// the picture is the same on every machine. Usage:
//   tune-pictures OUTDIR   -> OUTDIR/tune-page.png
#include "ModelWindow.h"
#include "PictureMaker.h"
#include "app/StepPage.h"
#include "app/TuneGroup.h"

#include <QPushButton>

int main(int argc, char *argv[])
{
    PictureMaker picture(argc, argv);
    if (!picture.out)
        return 2;

    DriveDynamics dynamics;
    dynamics.loadAmps = 0.5;
    ModelWindow f{dynamics};
    ModelLine &line = f.line;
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
    return group->tuning().outcome() == SpeedTuning::Outcome::Met
            && picture.grab(f, page, QStringLiteral("tune-page.png"))
        ? 0
        : 1;
}
