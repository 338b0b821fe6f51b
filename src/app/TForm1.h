#pragma once
// The main window: the page of parameter, status and command controls, the help
// page, and the monitor and tools pages it shows beside them. It is a view over the
// drive session: each handler forwards to the session, and what the session reports
// (a full read, the gauge, the frame log, the port state) is painted here. Messages
// and questions go to the user through Prompts.
//
// The controls are the window's own: a test finds them by their object names.
#include "app/Prompts.h"
#include "commands/DriveCommands.h"
#include "params/EntryFields.h"
#include "params/ReadBack.h"
#include "params/SettingCombos.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class DriveSession;
class EepromStateView;
class FrameLog;
class Gauge;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QTabWidget;
class Shape;
class TForm3;
class TForm4;
class TForm5;
class TForm7;
class TForm8;
class TForm9;

// What a test (or the program) hands the window at creation. Empty members take
// the program's defaults.
struct TForm1Options {
    QString iniPath;                             // default: programSettingsFilePath()
    std::function<QStringList()> portCandidates; // default: systemPortCandidates()
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The parameter files of Button15 and Button11: SaveDialog1 and OpenDialog1.
    static const FileChoice ParameterFileToSave;
    static const FileChoice ParameterFileToOpen;

    TForm1(DriveSession &session, Prompts &prompts, TForm1Options options = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    // ---- Bindings ----
    DriveSession &session() { return *session_; }
    // The port state is the session's; Button13's caption shows it.
    bool portIsOpen() const;
    QString iniPath() const;

    // ---- Handlers: application shell and serial port ----
    void FormCreate();
    void FormClose();
    // A close request from outside (SIGTERM, SIGINT): the window closes without asking
    // anything or showing a box; what a box would have said goes to standard error.
    // Whatever instruments borrowed is put back first; closed runs once the window
    // has closed (the program then ends).
    void closeOnSignal(std::function<void()> closed = {});
    void Button13Click();
    void Button16Click();
    void LanguageBoxSelect(int item);

    // ---- Handlers: read-back, display and editing ----
    void Button12Click();
    // A full read arrived: the drive's identity is logged; a supported drive's
    // parameters are shown, an unsupported one only marks eec.
    void ServoPrarDisplay();
    void ServoReadWriteData_PrarDisplay();
    // The monitor's sample: the values the drive measures and reports, painted as the
    // display paints them; fields and setting combos are left alone.
    void paintLiveValues(const ParameterImage &live);
    // CpKeyPress .. StopVelKeyPress: whether the character may reach the field;
    // Enter also writes the field.
    bool EntryKeyPress(const WindowField &field, char16_t key);
    // ComboBox5Click, ComboBox6Click, ComboBox7Click.
    void SignalPolarityClick(Polarity polarity, int item);
    void HallPolarSelect();
    void PolePairNumSelect();

    // ---- Handlers: input-mode selector and mode dialogs ----
    void BuildModeSelector();       // paints the selector the session built
    void ComboBox4Change(int item); // the item the user picked or typed; -1 for none
    void Button2Click();            // "配置": the dialog of the chosen mode

    // ---- Handlers: commands, parameter files, download ----
    void Button17Click(); // save to EEPROM
    void Button4Click();  // software disable
    void Button5Click();  // software enable
    void Button3Click();  // clear alarms
    void Button1Click();  // restore defaults, twice
    void Button6Click();  // write-unlock answer
    void RESETClick();    // the raw reset byte
    void Button15Click(); // save the image to a parameter file
    void Button11Click(); // load a parameter file and download it
    bool LoadBinFileToServoPra(const QString &fileName);

    // ---- Painting what the session reports ----
    void setGauge(int value);
    int gauge() const;
    // Brings Memo1 up to date now rather than a moment later.
    void flushFrameLog();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override; // QEvent::LanguageChange: retranslate()

private:
    // ---- Controls ----
    // The mode dialogs, created hidden once and reused.
    TForm3 *Form3 = nullptr;
    TForm4 *Form4 = nullptr;
    TForm5 *Form5 = nullptr;
    TForm7 *Form7 = nullptr;
    TForm8 *Form8 = nullptr;
    TForm9 *Form9 = nullptr;

    // Pages.
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr; // "参数设置"
    QWidget *TabSheet2 = nullptr; // "帮助"

    // Group boxes.
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr, *GroupBox4 = nullptr,
              *GroupBox5 = nullptr, *GroupBox6 = nullptr, *GroupBox7 = nullptr, *GroupBox8 = nullptr,
              *GroupBox9 = nullptr, *GroupBox10 = nullptr, *GroupBox11 = nullptr;

    // Communication.
    QComboBox *ComSelBox = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button13 = nullptr;

    // Parameter operations.
    QPushButton *Button12 = nullptr, *Button11 = nullptr, *Button15 = nullptr, *Button16 = nullptr;
    QPushButton *Button4 = nullptr, *Button5 = nullptr, *Button17 = nullptr;
    Gauge *Gauge1 = nullptr;
    QLabel *EepromState = nullptr; // "未保存" while the drive holds changes not in EEPROM

    // Speed and current parameters.
    QLineEdit *Vp = nullptr, *Vi = nullptr, *MaxVelLit = nullptr, *VelAccTime = nullptr,
              *VelDecTime = nullptr, *StopVel = nullptr;
    QLineEdit *Cp = nullptr, *Ci = nullptr, *Ip = nullptr, *Ic = nullptr, *Iit = nullptr;

    // Input mode, motor, control signal polarity.
    QLabel *Label29 = nullptr;
    QComboBox *ComboBox4 = nullptr;
    QPushButton *Button2 = nullptr;
    QComboBox *HallPolar = nullptr, *PolePairNum = nullptr;
    QComboBox *ComboBox5 = nullptr, *ComboBox6 = nullptr, *ComboBox7 = nullptr;

    // Monitor values, IO states, analog inputs.
    QLabel *VelCmd = nullptr, *ActVel = nullptr, *Label56 = nullptr;
    QLabel *Label12 = nullptr, *Label25 = nullptr, *Label26 = nullptr, *Label27 = nullptr, *Label28 = nullptr;
    QLabel *Vbus = nullptr, *ExAnlInput = nullptr, *PWM_input = nullptr;

    // Alarms.
    Shape *Shape1 = nullptr, *Shape2 = nullptr, *Shape3 = nullptr, *Shape4 = nullptr, *Shape5 = nullptr,
          *Shape6 = nullptr, *Shape8 = nullptr;
    QLabel *Label37 = nullptr, *Label38 = nullptr, *Label39 = nullptr, *Label40 = nullptr, *Label41 = nullptr,
           *Label42 = nullptr, *Label54 = nullptr;
    QPushButton *Button3 = nullptr;
    QLabel *eec = nullptr;

    // Service controls, beyond the right edge of the page.
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr, *Button6 = nullptr, *RESET = nullptr;

    // Help page.
    QLabel *Label51 = nullptr;
    QLabel *LanguageLabel = nullptr; // "语言："
    QComboBox *LanguageBox = nullptr; // "中文", "English": every window's language, kept in isp.ini
    QLabel *SettingsFileLabel = nullptr; // "设置文件：…"

    // MainWindowLayout.cpp: the table of the controls above, which names them.
    struct Layout;
    void buildControls();   // MainWindowLayout.cpp
    QString settingsFileText() const; // MainWindowLayout.cpp
    void retranslate();         // MainWindowLayout.cpp: captions and items in the current language
    void retranslateState();    // TForm1Display.cpp: texts that depend on the drive's state
    void bindControls();           // TForm1Display.cpp: the session's tables onto these controls
    void connectHandlers();        // TForm1Display.cpp
    void connectCommandHandlers(); // TForm1Handlers.cpp
    void paintPortState(bool open);
    // A page before the help page; its window title is its tab's text.
    void addPage(QWidget *page);
    void paintDisplayRow(const ParameterImage &image, const WindowField &row);
    // After a refused choice: the setting combos show the image again (or, before the
    // first read, their design texts).
    void showSettingCombos();
    // TForm1Eeprom.cpp: closing the window or the port. First what instruments
    // borrowed (a step test's drive registers, a scan's read, a capture to write) is
    // given back: true when nothing is borrowed; otherwise the give-back starts and
    // closeNow runs once it has ended, with what it put back kept for the question.
    bool everythingGivenBack(const QString &why, const std::function<void()> &closeNow);
    // Then the drive's changes not saved to EEPROM. True when closing may go on now;
    // closeNow does it later, after the save the user asked for has been answered.
    bool unsavedChangesAllowClose(const std::function<void()> &closeNow);
    static QString unsavedQuestion();
    // A message box, or while closing on a signal a line on standard error.
    void tell(const QString &text);
    bool closingOnSignal_ = false;
    bool closeDecided_ = false;  // the user has answered for this closing already
    bool savingToClose_ = false; // "保存后关闭": waiting for the save's answer
    bool givingBack_ = false;    // a close waits for what instruments borrowed
    // What the last give-back put back into the drive, and what it could not: the
    // question that follows says so.
    QStringList restoredForClose_;
    QStringList notRestoredForClose_;
    std::function<void()> closedOnSignal_;

    TForm1Options options_;
    DriveSession *const session_; // never null: the session this window shows
    Prompts &prompts_;
    std::unique_ptr<FrameLog> frameLog_;  // what goes into Memo1
    EepromStateView *eepromMark_ = nullptr; // EepromState and its list of unsaved changes
    std::unique_ptr<QSettings> IniFile;   // open from creation until close

    // The controls the session's tables name, looked up once (TForm1Display.cpp).
    struct Bindings;
    std::unique_ptr<Bindings> bound_;
};
