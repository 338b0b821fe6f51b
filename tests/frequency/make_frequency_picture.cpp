// Makes the guide's picture of the group "频率响应" on the page "调试": two runs over the
// simulated drive's model at Vp 800 and Vp 400, answered frame by frame on its own
// clock at 115200 baud, so that the picture is the same on every machine. Usage:
//   frequency-pictures OUTDIR   -> OUTDIR/frequency-response.png
#include "ModelWindow.h"
#include "PictureMaker.h"
#include "app/FrequencyGroup.h"
#include "app/StepPage.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

int main(int argc, char *argv[])
{
    PictureMaker picture(argc, argv);
    if (!picture.out)
        return 2;

    ModelWindow f;
    ModelLine &line = f.line;
    auto *group = f.form->findChild<FrequencyGroup *>(QStringLiteral("FreqGroup"));
    group->test().setClock([&line] { return line.nowMs; });
    f.control<QPushButton>("Button12")->click();
    line.run();

    f.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    // The fake line carries 180 samples a second: up to 30 Hz.
    f.control<QDoubleSpinBox>("FreqFrom")->setValue(0.5);
    f.control<QDoubleSpinBox>("FreqTo")->setValue(30);
    f.control<QSpinBox>("FreqPoints")->setValue(16);
    for (quint16 vp : {quint16(800), quint16(400)}) {
        line.model.setWord(RegSpeedGain, vp);
        f.control<QPushButton>("FreqStart")->click();
        line.run([group] { return !group->test().isRunning(); });
    }
    auto *page = f.form->findChild<StepPage *>(QStringLiteral("TabSheet5"));
    return picture.grab(f, page, QStringLiteral("frequency-response.png"), group) ? 0 : 1;
}
