#include "app/TForm1.h"

#include "app/FrameLog.h"
#include "app/Gauge.h"
#include "app/SerialSettings.h"
#include "app/SimulatedDrivePort.h"
#include "link/Guarded.h"
#include "link/PortScan.h"
#include "link/QtSerialPort.h"
#include "link/TimerWatchdog.h"
#include "modes/TForm3.h"
#include "modes/TForm4.h"
#include "modes/TForm5.h"
#include "modes/TForm7.h"
#include "modes/TForm8.h"
#include "modes/TForm9.h"
#include "params/Conversions.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

namespace {

TForm1Options withDefaults(TForm1Options options)
{
    if (options.iniPath.isEmpty())
        options.iniPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("isp.ini"));
    if (!options.portCandidates)
        options.portCandidates = systemPortCandidates;
    if (!options.makePort)
        options.makePort = [] {
            // The drive's EEPROM of the built-in simulated drive, kept between runs.
            const QString store = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                                      .filePath(QStringLiteral("simulated-drive.esp"));
            return std::unique_ptr<SerialPort>(new SimulatedDrivePort(std::make_unique<QtSerialPort>(), store));
        };
    if (!options.makeWatchdog)
        options.makeWatchdog = [] { return std::unique_ptr<Watchdog>(new TimerWatchdog(150)); };
    if (!options.sleep)
        options.sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    return options;
}

void selectIndex(QComboBox *combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

} // namespace

TForm1::TForm1(TForm1Options options, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
    , options_(withDefaults(std::move(options)))
    , Comm1(options_.makePort())
    , Timer1(options_.makeWatchdog())
    , link(image, *Comm1, *Timer1, *this)
{
    setObjectName(QStringLiteral("Form1"));
    buildControls();
    frameLog_ = std::make_unique<FrameLog>(Memo1);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setNameFilter(QStringLiteral("*.esp"));
    SaveDialog1->setDefaultSuffix(QStringLiteral("esp"));
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite); // a parameter file is replaced as it stands
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name is taken as it is; a file that is not there fails to load with a message.
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setNameFilter(QStringLiteral("*.esp"));

    Comm1->onReceiveData = [this](const char *data, quint16 length) { Comm1ReceiveData(data, length); };
    Comm1->onPortLost = [this](const QString &reason) { Comm1PortLost(reason); };
    Timer1->setPeriod(150);
    Timer1->disarm();
    Timer1->onTick = [this] { Timer1Timer(); };

    connect(Button13, &QPushButton::clicked, this, &TForm1::Button13Click);
    connect(Button16, &QPushButton::clicked, this, &TForm1::Button16Click);

    FormCreate();

    // Created after the main window, hidden, and kept for the whole run.
    Form3 = new TForm3(link, this);
    Form4 = new TForm4(link, this);
    Form5 = new TForm5(link, this);
    Form7 = new TForm7(link, this);
    Form8 = new TForm8(link, this);
    Form9 = new TForm9(link, this);

    connectParams();
    connectModes();
    connectCommands();
}

TForm1::~TForm1()
{
    // The port's callbacks point into this window.
    Comm1->onReceiveData = nullptr;
    Comm1->onPortLost = nullptr;
    Timer1->onTick = nullptr;
}

// ---- WindowServices ----

void TForm1::showMessage(const QString &text)
{
    if (messageHook) {
        messageHook(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, this);
    box.exec();
}

void TForm1::setGauge(int value) { Gauge1->setValue(value); }
int TForm1::gauge() const { return Gauge1->value(); }
QString TForm1::terminalNumberText() const { return Edit1->text(); }
void TForm1::logLine(const QString &line) { frameLog_->addLine(line); }
void TForm1::logAppend(const QString &text) { frameLog_->continueLine(text); }
void TForm1::flushFrameLog() { frameLog_->flush(); }

void TForm1::displayFullRead() { ServoPrarDisplay(); }

// ---- Start and close ----

void TForm1::FormCreate()
{
    ComSelBox->clear();
    ComSelBox->addItems(scanPorts(*Comm1, options_.portCandidates()));
    // A port that can serve the built-in simulated drive offers it last.
    if (dynamic_cast<SimulatedDrivePort *>(Comm1.get()))
        ComSelBox->addItem(SimulatedDrivePort::simName());

    IniFile = std::make_unique<QSettings>(options_.iniPath, QSettings::IniFormat);
    const SerialSettings settings = readSerialSettings(*IniFile);
    selectIndex(ComSelBox, settings.comnuber);
    selectIndex(ComboBox2, settings.bps);
    Edit1->setText(settings.rtuno);
}

void TForm1::FormClose()
{
    if (!IniFile)
        return;
    IniFile.reset();
    const bool failed = !storeSerialSettings(options_.iniPath, {ComSelBox->currentIndex(), ComboBox2->currentIndex(), Edit1->text()});
    if (!failed)
        return;
    // QSettings does not say why; the file system does.
    QString reason = tr("拒绝访问");
    QFile probe(options_.iniPath);
    if (QFileInfo(options_.iniPath).isDir())
        reason = tr("同名的文件夹已存在");
    else if (!probe.open(QIODevice::ReadWrite))
        reason = probe.errorString();
    showMessage(tr("无法保存设置文件 %1：%2").arg(QDir::toNativeSeparators(options_.iniPath), reason));
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TForm1::Button16Click() { close(); }

// ---- Serial port ----

bool TForm1::portIsOpen() const { return Button13->text() == tr("关闭串口"); }

void TForm1::setPortClosedState()
{
    Button13->setText(tr("打开串口"));
    ComboBox2->setEnabled(true);
}

void TForm1::Button13Click()
{
    runGuarded(*this, [this] {
        if (!portIsOpen()) {
            Comm1->setCommName(ComSelBox->currentText());
            // Wake-up: one zero byte at 110 baud holds the line low for about 82 ms.
            Comm1->setBaudRate(110);
            Comm1->startComm();
            options_.sleep(50);
            const char zero = 0;
            Comm1->writeCommData(&zero, 1);
            options_.sleep(100); // the byte takes about 91 ms; closing drops what is unsent
            Comm1->stopComm();
            Comm1->setBaudRate(static_cast<quint32>(StrToInt(ComboBox2->currentText())));
            Comm1->startComm();
            Button13->setText(tr("关闭串口"));
            ComboBox2->setEnabled(false);
        } else {
            setPortClosedState();
            Comm1->stopComm();
        }
        link.refreshSlaveAddress();
    });
}

void TForm1::Comm1PortLost(const QString &reason)
{
    setPortClosedState();
    showMessage(tr("串口已断开：%1").arg(reason));
}

void TForm1::Comm1ReceiveData(const char *buffer, quint16 length)
{
    runGuarded(*this, [&] { link.Comm1ReceiveData(buffer, length); });
}

void TForm1::Timer1Timer()
{
    runGuarded(*this, [this] { link.Timer1Timer(); });
}
