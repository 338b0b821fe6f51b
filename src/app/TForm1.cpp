#include "app/TForm1.h"

#include "app/FrameLog.h"
#include "app/Gauge.h"
#include "app/Language.h"
#include "app/MonitorPage.h"
#include "app/SerialSettings.h"
#include "app/SettingsLocation.h"
#include "app/SimulatedDrivePort.h"
#include "app/TForm1Bindings.h"
#include "app/ToolsPage.h"
#include "link/PortScan.h"
#include "link/QtSerialPort.h"
#include "link/TimerWatchdog.h"
#include "modes/TForm3.h"
#include "modes/TForm4.h"
#include "modes/TForm5.h"
#include "modes/TForm7.h"
#include "modes/TForm8.h"
#include "modes/TForm9.h"
#include "params/TranslatedTextView.h"
#include "session/DriveSession.h"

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
        options.iniPath = programSettingsFilePath();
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

// Lines Memo1 keeps.
constexpr int FrameLogLines = 10000;

void selectIndex(QComboBox *combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

} // namespace

TForm1::TForm1(TForm1Options options, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
    , options_(withDefaults(std::move(options)))
{
    setObjectName(QStringLiteral("Form1"));
    session_ = std::make_unique<DriveSession>(options_.makePort(), options_.makeWatchdog(),
                                              DriveSession::Options{options_.sleep});
    buildControls();
    // The frame log keeps the most recent lines only: a long session must not grow
    // without bound.
    Memo1->setMaximumBlockCount(FrameLogLines);
    frameLog_ = std::make_unique<FrameLog>(Memo1);

    // What the session reports, painted here.
    DriveSession &s = *session_;
    connect(&s, &DriveSession::fullReadApplied, this, &TForm1::ServoPrarDisplay);
    connect(&s, &DriveSession::gaugeChanged, this, &TForm1::setGauge);
    connect(&s, &DriveSession::messageRequested, this, &TForm1::showMessage);
    connect(&s, &DriveSession::portStateChanged, this, &TForm1::paintPortState);
    connect(&s, &DriveSession::frameLogged, this, [this](const QString &text, bool newLine) {
        if (newLine)
            frameLog_->addLine(text);
        else
            frameLog_->continueLine(text);
    });
    // The terminal number the session addresses its requests to is Edit1's text.
    connect(Edit1, &QLineEdit::textChanged, &s, &DriveSession::setTerminalNumberText);
    s.setTerminalNumberText(Edit1->text());

    FormCreate();

    // Created after the main window, hidden, and kept for the whole run.
    Form3 = new TForm3(s, this);
    Form4 = new TForm4(s, this);
    Form5 = new TForm5(s, this);
    Form7 = new TForm7(s, this);
    Form8 = new TForm8(s, this);
    Form9 = new TForm9(s, this);

    bindControls();
    connectHandlers();
    connect(LanguageBox, &QComboBox::activated, this, &TForm1::LanguageBoxSelect);
    new MonitorPage(*this); // the third page, owned by PageControl1
    installToolsPage(*this);
}


TForm1::~TForm1() = default;

bool TForm1::portIsOpen() const { return session_->portIsOpen(); }
QString TForm1::iniPath() const { return options_.iniPath; }

// ---- What the session reports ----

void TForm1::showMessage(const QString &text)
{
    if (messageHook) {
        messageHook(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, this);
    box.exec();
}

// The file dialogs are made when first needed: each one's file system model reads the
// working directory and follows its changes for as long as it lives.
QFileDialog *TForm1::saveDialog()
{
    if (!SaveDialog1) {
        SaveDialog1 = new QFileDialog(this);
        SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
        SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
        SaveDialog1->setNameFilter(QStringLiteral("*.esp"));
        SaveDialog1->setDefaultSuffix(QStringLiteral("esp"));
        SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite); // a parameter file is replaced as it stands
    }
    return SaveDialog1;
}

QFileDialog *TForm1::openDialog()
{
    if (!OpenDialog1) {
        OpenDialog1 = new QFileDialog(this);
        OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
        OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name is taken as it is; a file that is not there fails to load with a message.
        OpenDialog1->setFileMode(QFileDialog::AnyFile);
        OpenDialog1->setNameFilter(QStringLiteral("*.esp"));
    }
    return OpenDialog1;
}

void TForm1::setGauge(int value) { Gauge1->setValue(value); }
int TForm1::gauge() const { return Gauge1->value(); }
void TForm1::flushFrameLog() { frameLog_->flush(); }

void TForm1::paintPortState(bool open)
{
    setTranslatedText(Button13, "TForm1", open ? QT_TR_NOOP("关闭串口") : QT_TR_NOOP("打开串口"));
    ComboBox2->setEnabled(!open); // the rate cannot change while the port is open
}

// ---- Start and close ----

void TForm1::FormCreate()
{
    ComSelBox->clear();
    ComSelBox->addItems(session_->scanPorts(options_.portCandidates()));
    // A port that can serve the built-in simulated drive offers it last.
    if (dynamic_cast<SimulatedDrivePort *>(&session_->port()))
        ComSelBox->addItem(SimulatedDrivePort::simName());

    IniFile = std::make_unique<QSettings>(options_.iniPath, ispIniFormat());
    const SerialSettings settings = readSerialSettings(*IniFile);
    selectIndex(ComSelBox, settings.comnuber);
    // The stored name wins over the index: the adapter found again where it is listed
    // now, or a port that is not listed (unplugged, or a path typed by hand) put back
    // into the field as it was typed.
    if (!settings.comname.isEmpty()) {
        const int listed = ComSelBox->findText(settings.comname, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ComSelBox->setCurrentIndex(listed);
        if (listed < 0)
            ComSelBox->setEditText(settings.comname);
    }
    // A stored rate that is not in the list falls back to 9600 (saved so at close).
    ComboBox2->setCurrentIndex(settings.bps >= 0 && settings.bps < ComboBox2->count() ? settings.bps
                                                                                      : SerialSettings().bps);
    Edit1->setText(settings.rtuno);

    // Every window in the language kept last time, Qt's own texts included.
    const Language language = languageFromSetting(settings.language);
    LanguageBox->setCurrentIndex(language == Language::English ? 1 : 0);
    applyLanguage(language);
}

void TForm1::FormClose()
{
    if (!IniFile)
        return;
    IniFile.reset();
    const bool failed = !storeSerialSettings(options_.iniPath, {ComSelBox->currentIndex(), ComboBox2->currentIndex(),
                                                                Edit1->text(), ComSelBox->currentText(),
                                                                languageSetting(LanguageBox->currentIndex() == 1
                                                                                    ? Language::English
                                                                                    : Language::Chinese)});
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
    if (!unsavedChangesAllowClose([this] { close(); })) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TForm1::Button16Click() { close(); }

// ---- Language ----

void TForm1::LanguageBoxSelect(int item)
{
    applyLanguage(item == 1 ? Language::English : Language::Chinese);
}

void TForm1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && LanguageBox)
        retranslate();
    QWidget::changeEvent(event);
}

// ---- Serial port ----

void TForm1::Button13Click()
{
    if (!session_->portIsOpen())
        session_->openPort(ComSelBox->currentText(), ComboBox2->currentText());
    else if (unsavedChangesAllowClose([this] { session_->closePort(); }))
        session_->closePort();
}
