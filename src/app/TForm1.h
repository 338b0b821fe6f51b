#pragma once
// The main window: the page of parameter, status and command controls, the help
// page, the serial port with its opening sequence, and the settings file isp.ini.
// Other areas add their handlers in their own files (src/params, src/modes,
// src/commands) and wire them in connectParams / connectModes / connectCommands.
#include "link/ModbusLink.h"
#include "link/SerialPort.h"
#include "link/Watchdog.h"
#include "link/WindowServices.h"
#include "params/ParameterImage.h"
#include "params/ReadBack.h" // read-back state
#include "modes/InputModes.h" // selector state
#include "commands/Download.h" // download state
#include "commands/DriveCommands.h"

#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QTabWidget;
class FrameLog;
class Gauge;
class Shape;
class TForm3;
class TForm4;
class TForm5;
class TForm7;
class TForm8;
class TForm9;
struct EntryField;
struct PolarityCombo;

// What a test (or the program) hands the window at creation. Empty members take
// the program's defaults.
struct TForm1Options {
    QString iniPath;                                       // default: isp.ini beside the executable
    std::function<QStringList()> portCandidates;           // default: systemPortCandidates()
    std::function<std::unique_ptr<SerialPort>()> makePort; // default: QtSerialPort
    std::function<std::unique_ptr<Watchdog>()> makeWatchdog; // default: TimerWatchdog(150)
    std::function<void(int ms)> sleep;                     // default: QThread::msleep
};

class TForm1 : public QWidget, public WindowServices {
    Q_OBJECT
    // First, so the port and the watchdog below can be made from it.
    TForm1Options options_;

public:
    explicit TForm1(TForm1Options options = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    // WindowServices
    void showMessage(const QString &text) override;
    void setGauge(int value) override;
    int gauge() const override;
    QString terminalNumberText() const override;
    void logLine(const QString &line) override;
    void logAppend(const QString &text) override;
    void displayFullRead() override;
    // Brings Memo1 up to date now rather than a moment later.
    void flushFrameLog();

    // Set by tests: called instead of the modal message box. Nested event loops
    // may run inside it.
    std::function<void(const QString &)> messageHook;

    // The port state lives in Button13's caption.
    bool portIsOpen() const;
    QString iniPath() const { return options_.iniPath; }

    // ---- Application shell and serial port ----
    void FormCreate();
    void FormClose();
    void Button13Click();
    void Button16Click();
    void Comm1ReceiveData(const char *buffer, quint16 length);
    void Timer1Timer();
    void Comm1PortLost(const QString &reason);

    // ---- Read-back and display; main-window editing (src/params) ----
    void Button12Click();
    void ServoPrarDisplay();
    void ServoReadWriteData_PrarDisplay();
    // Key press in one of the eleven entry fields (CpKeyPress .. StopVelKeyPress):
    // whether the character may reach the field; Enter also writes the field.
    bool EntryKeyPress(const EntryField &field, char16_t key);
    // ComboBox5Click, ComboBox6Click, ComboBox7Click.
    void SignalPolarityClick(const PolarityCombo &combo, int item);
    void HallPolarSelect();
    void PolePairNumSelect();
    ReadBack readBack; // DisplayValid
    // Controls the display found by name, so each is looked up once per window.
    QHash<const char *, QWidget *> displayedControls;

    // ---- Input-mode selector and mode dialogs (src/modes) ----
    // Mode dialogs: "配置" opens the dialog of the mode chosen in ComboBox4.
    void Button2Click();
    void BuildModeSelector(quint16 mask, quint8 code);
    void ComboBox4Change(int item); // the item the user picked or typed; -1 for none
    InputModeSelector modeSelector; // OfferedModes
    void connectModeSelector(); // called from connectParams: the display drives the selector

    // ---- Drive commands, parameter files and download (src/commands) ----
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
    // Test seams for SaveDialog1 / OpenDialog1: the chosen file, empty for cancel.
    std::function<QString()> chooseSaveFile;
    std::function<QString()> chooseOpenFile;

    // Non-visual parts. The link is built over the image, the port and the watchdog.
    ParameterImage image;
    std::unique_ptr<SerialPort> Comm1;
    std::unique_ptr<Watchdog> Timer1;
    ModbusLink link;
    // Built on the link, so declared after it.
    DriveCommands commands{link};
    Download download{link}; // DownloadPosition, UnlockAnswer
    QFileDialog *SaveDialog1 = nullptr;
    QFileDialog *OpenDialog1 = nullptr;
    std::unique_ptr<QSettings> IniFile; // open from creation until close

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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<FrameLog> frameLog_; // what goes into Memo1

    void buildControls();          // MainWindowLayout.cpp
    void setPortClosedState();
    void connectParams();          // src/params/ParamsWiring.cpp
    void connectModes();           // src/modes/ModesWiring.cpp
    void connectCommands();        // src/commands/CommandsWiring.cpp
};
