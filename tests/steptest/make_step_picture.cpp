// Makes the README's picture of the page "调试": two step tests of the simulated
// drive's model, at Vi 40 and Vi 80, answered frame by frame on its own clock, so the
// picture is the same on every machine. Usage:
//   step-pictures OUTDIR   -> OUTDIR/step-page.png
#include "ModelStep.h"
#include "ModelWindow.h"
#include "PictureMaker.h"
#include "app/StepPage.h"

#include <QSpinBox>

int main(int argc, char *argv[])
{
    PictureMaker picture(argc, argv);
    if (!picture.out)
        return 2;

    ModelWindow f;
    ModelLine &line = f.line;
    atRest(line.model, 40);
    auto *page = f.form->findChild<StepPage *>(QStringLiteral("TabSheet5"));
    page->test().setClock([&line] { return line.nowMs; });
    f.control<QPushButton>("Button12")->click();
    line.run();

    f.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    controlOf<QSpinBox>(*page, "StepHold")->setValue(400);
    for (quint16 vi : {quint16(40), quint16(80)}) {
        line.model.setWord(RegSpeedIntegral, vi);
        controlOf<QPushButton>(*page, "StepStart")->click();
        line.run([page] { return !page->test().isRunning(); });
    }
    return picture.grab(f, page, QStringLiteral("step-page.png")) ? 0 : 1;
}
