#include "app/TForm1.h"

#include "app/EepromStateView.h"
#include "app/FrameLog.h"
#include "app/Gauge.h"
#include "session/Language.h"
#include "app/MonitorPage.h"
#include "settings/SerialSettings.h"
#include "settings/SettingsLocation.h"
#include "app/StepPage.h"
#include "app/TForm1Bindings.h"
#include "app/ToolsPage.h"
#include "link/PortScan.h"
#include "modes/view/TForm3.h"
#include "modes/view/TForm4.h"
#include "modes/view/TForm5.h"
#include "modes/view/TForm7.h"
#include "modes/view/TForm8.h"
#include "modes/view/TForm9.h"
#include "params/SystemReason.h"
#include "params/view/TranslatedTextView.h"
#include "session/DriveSession.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>

#include <cstdio>
#include <utility>

namespace {

TForm1Options withDefaults(TForm1Options options)
{
    if (options.iniPath.isEmpty())
        options.iniPath = programSettingsFilePath();
    if (!options.portCandidates)
        options.portCandidates = [] { return systemPortCandidates(); };
    return options;
}

FileChoice parameterFile(bool save)
{
    FileChoice choice;
    choice.filter = QStringLiteral("*.esp");
    if (save) {
        choice.keptAs = QStringLiteral("SaveDialog1");
        choice.confirmReplace = false; // a parameter file is replaced as it stands
    } else {
        choice.keptAs = QStringLiteral("OpenDialog1");
        // A typed name is taken as it is; a file that is not there fails to load with a message.
        choice.mustExist = false;
    }
    return choice;
}

void selectIndex(QComboBox *combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

} // namespace

const FileChoice TForm1::ParameterFileToSave = parameterFile(true);
const FileChoice TForm1::ParameterFileToOpen = parameterFile(false);

TForm1::TForm1(DriveSession &session, Prompts &prompts, TForm1Options options, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
    , options_(withDefaults(std::move(options)))
    , session_(&session)
    , prompts_(prompts)
{
    setObjectName(QStringLiteral("Form1"));
    buildControls();
    // The frame log keeps the most recent lines only, as many as the session keeps.
    Memo1->setMaximumBlockCount(DriveSession::FrameLogLines);
    frameLog_ = std::make_unique<FrameLog>(Memo1);

    // What the session reports, painted here.
    DriveSession &s = *session_;
    connect(&s, &DriveSession::fullReadApplied, this, &TForm1::ServoPrarDisplay);
    connect(&s, &DriveSession::gaugeChanged, this, &TForm1::setGauge);
    connect(&s, &DriveSession::messageRequested, this, [this](const Notice &notice) { prompts_.message(notice.text); });
    connect(&s, &DriveSession::portStateChanged, this, &TForm1::paintPortState);
    connect(&s, &DriveSession::frameLogged, this, [this](const QString &text, bool newLine) {
        if (newLine)
            frameLog_->addLine(text);
        else
            frameLog_->continueLine(text);
    });
    // The terminal number the session addresses its requests to is Edit1's text; the
    // port and the rate are the ones chosen here.
    connect(Edit1, &QLineEdit::textChanged, &s, &DriveSession::setTerminalNumberText);
    connect(ComSelBox, &QComboBox::currentTextChanged, &s, &DriveSession::setChosenPortName);
    connect(ComboBox2, &QComboBox::currentTextChanged, &s, &DriveSession::setChosenBaudText);
    s.setTerminalNumberText(Edit1->text());
    s.setChosenPortName(ComSelBox->currentText());
    s.setChosenBaudText(ComboBox2->currentText());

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

    // The mark beside Button17. The list names values at the image's speed scale,
    // which a full read sets.
    eepromMark_ = new EepromStateView(*EepromState, s, this);
    connect(&s, &DriveSession::eepromStateChanged, eepromMark_, &EepromStateView::changed);
    connect(&s, &DriveSession::fullReadApplied, eepromMark_, &EepromStateView::changed);
    connect(&s, &DriveSession::journalStateChanged, eepromMark_, &EepromStateView::journalChanged);
    connect(&s, &DriveSession::journalAttached, eepromMark_, &EepromStateView::journalChanged);

    // The monitor and the tools follow the design's two pages. The main page's live
    // values are painted on the monitor's beat.
    auto *monitor = new MonitorPage(s, prompts_);
    if (IniFile)
        monitor->setCaptureFolder(readSerialSettings(*IniFile).captureFolder);
    connect(monitor, &MonitorPage::liveValuesDue, this, [this] { paintLiveValues(session_->monitor().live()); });
    addPage(monitor);
    auto *tools = new ToolsPage(s, prompts_);
    connect(tools, &ToolsPage::addressChosen, this, [this](int address) { Edit1->setText(QString::number(address)); });
    addPage(tools);
    addPage(new StepPage(s, prompts_));
}

TForm1::~TForm1()
{
    // The session outlives this window: whatever it still reports while the pages
    // go (a step test destroyed mid-run writes its restore) must not reach the frame
    // log and the prompts of a window half gone.
    disconnect(session_, nullptr, this, nullptr);
}

bool TForm1::portIsOpen() const { return session_->portIsOpen(); }
QString TForm1::iniPath() const { return options_.iniPath; }

void TForm1::addPage(QWidget *page)
{
    page->setCursor(Qt::ArrowCursor); // the busy pointer is the tab control's own
    // Help stays the last tab: the pages the user works with come first.
    PageControl1->insertTab(PageControl1->indexOf(TabSheet2), page, page->windowTitle());
    connect(page, &QWidget::windowTitleChanged, this, [this, page](const QString &title) {
        PageControl1->setTabText(PageControl1->indexOf(page), title);
    });
}

// ---- What the session reports ----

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
    // A port that serves names of its own (the built-in simulated drive) offers them last.
    ComSelBox->addItems(session_->port().builtInNames());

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
                                                                                    : Language::Chinese),
                                                                findChild<MonitorPage *>()->captureFolder()});
    if (!failed)
        return;
    // QSettings does not say why; the file system does.
    QString reason = tr("拒绝访问");
    QFile probe(options_.iniPath);
    if (QFileInfo(options_.iniPath).isDir())
        reason = tr("同名的文件夹已存在");
    else if (!probe.open(QIODevice::ReadWrite))
        reason = systemReason(probe);
    tell(tr("无法保存设置文件 %1：%2").arg(QDir::toNativeSeparators(options_.iniPath), reason));
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Nothing closes while the drive holds a test's values or a capture is still to
    // be written: they are put back first, and the window closes afterwards.
    if (!everythingGivenBack(tr("窗口关闭"), [this] { close(); })) {
        event->ignore();
        return;
    }
    auto *monitor = findChild<MonitorPage *>();
    if (closingOnSignal_) {
        // Nobody is there to answer: the changes stay in the drive until power-off.
        if (session_->portIsOpen() && session_->eepromState().unsaved())
            tell(unsavedQuestion());
        if (const int unsaved = monitor->unsavedCaptures())
            tell(MonitorPage::tr("有 %1 个触发记录未能保存，关闭后将丢失。").arg(unsaved));
    } else {
        const bool allowed = unsavedChangesAllowClose([this] { close(); }) && monitor->unsavedCapturesAllowClose();
        restoredForClose_.clear();
        notRestoredForClose_.clear();
        if (!allowed) {
            event->ignore();
            return;
        }
    }
    FormClose();
    event->accept();
    if (closingOnSignal_ && closedOnSignal_)
        std::exchange(closedOnSignal_, nullptr)();
}

void TForm1::closeOnSignal(std::function<void()> closed)
{
    closingOnSignal_ = true;
    if (closed)
        closedOnSignal_ = std::move(closed);
    close();
}

void TForm1::tell(const QString &text)
{
    if (!closingOnSignal_) {
        prompts_.message(text);
        return;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    std::fflush(stderr);
}

void TForm1::Button16Click() { close(); }

// ---- Language ----

void TForm1::LanguageBoxSelect(int item)
{
    applyLanguage(item == 1 ? Language::English : Language::Chinese);
}

void TForm1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && LanguageBox) {
        retranslate();
        if (eepromMark_)
            eepromMark_->retranslate();
    }
    QWidget::changeEvent(event);
}

// ---- Serial port ----

void TForm1::Button13Click()
{
    if (!session_->portIsOpen()) {
        session_->openPort(ComSelBox->currentText(), ComboBox2->currentText());
        return;
    }
    // A test's values go back while the port can still carry them; then the question.
    const auto closeAgain = [this] {
        if (session_->portIsOpen())
            Button13Click();
    };
    if (!everythingGivenBack(tr("关闭串口"), closeAgain))
        return;
    const bool allowed = unsavedChangesAllowClose([this] { session_->closePort(); });
    restoredForClose_.clear();
    notRestoredForClose_.clear();
    if (allowed)
        session_->closePort();
}
