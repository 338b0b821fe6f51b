// Makes the README's pictures of the tools page: the main window on the page "工具"
// after comparing a file with a drive (a fake one, so the picture is the same on
// every machine), and a commissioning report of that drive. Usage:
//   tools-pictures OUTDIR   -> OUTDIR/tools-page.png, OUTDIR/report.pdf
// The report page's picture is made from the PDF with pdftoppm (README, "Commissioning tools").
#include "FakeDrive.h"
#include "MainWindowFixture.h"
#include "PictureMaker.h"
#include "app/ToolsPage.h"
#include "journal/Journal.h"

#include <QLineEdit>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    PictureMaker picture(argc, argv);
    if (!picture.out)
        return 2;
    const QDir &out = *picture.out;

    // The change journal in a folder of its own: the page lists this connection's edit.
    QTemporaryDir journalDir;
    Journal journal;
    journal.open(journalDir.filePath(QStringLiteral("journal.sqlite")));
    MainWindowFixture f;
    f.session().setJournal(&journal);
    // The fake port has no name of its own; the page and the report name the one a user would see.
    f.control<QComboBox>("ComSelBox")->setEditText(QStringLiteral("COM3"));
    FakeDrive drive(f.port);
    ParameterImage &regs = drive.regs;
    regs.setWord(RegCommand, 0x0100);
    regs.setWord(RegCurrentGain, 60);
    regs.setWord(RegCurrentIntegral, 12);
    regs.setWord(RegPeakCurrent, 1500);
    regs.setWord(RegContinuousCurrent, 800);
    regs.setWord(RegI2tTime, 2000);
    regs.setWord(RegBusVoltage, 2410);
    regs.setWord(RegSpeedGain, 120);
    regs.setWord(RegSpeedIntegral, 30);
    regs.setCount(RegSpeedLimit, 200000);
    regs.setWord(RegAccelTime, 50);
    regs.setWord(RegDecelTime, 50);
    regs.setWord(RegMotorConfig, 0x0004);
    regs.setWord(RegInputMode, 12);
    regs.setCount(RegThresholdSpeed, 6667);
    regs.setWord(RegHeartbeat, 500);
    f.control<QPushButton>("Button12")->click();
    drive.answer();

    // The reference set differs in two settings from what the drive holds.
    ParameterImage reference = regs;
    reference.setWord(RegSpeedGain, 150);
    reference.setWord(RegAccelTime, 100);
    const QString file = out.filePath(QStringLiteral("machine-7.esp"));
    QFile bytes(file);
    if (!bytes.open(QIODevice::WriteOnly))
        return 1;
    bytes.write(reference.toFileBytes());
    bytes.close();

    // An edit not yet saved: the label beside "保存EEPROM" shows it.
    f.control<QLineEdit>("Vp")->setText(QStringLiteral("130"));
    f.form->EntryKeyPress(windowField("Vp"), 13);
    drive.answer();

    auto *page = f.form->findChild<ToolsPage *>(QStringLiteral("TabSheet4"));
    f.prompts.chooseOpen = [file] { return file; };
    controlOf<QPushButton>(*page, "CompareFile")->click();
    drive.answer();
    if (!picture.grab(f, page, QStringLiteral("tools-page.png")))
        return 1;

    const QString pdf = out.filePath(QStringLiteral("report.pdf"));
    f.prompts.chooseSave = [pdf] { return pdf; };
    controlOf<QPushButton>(*page, "ReportButton")->click();
    QFile::remove(file);
    return f.messages.isEmpty() ? 0 : 1;
}
