#pragma once
// The tool's session with one drive: everything that is not a widget. It owns the
// parameter image, the serial port, the reply watchdog and the link, and the state
// of the read-back, the input-mode selector, the commands, the download and the
// write chains. The window forwards its handlers here and paints what the session
// reports through its signals; a session without a window (the simulator's tests,
// the benchmark) works the same.
//
// Every public action is the edge of an event handler: an error it meets (a
// terminal number that is not a number, a port that cannot be opened) is reported
// through messageRequested and the action's remaining steps do not run.
#include "commands/Download.h"
#include "commands/DriveCommands.h"
#include "journal/Journal.h"
#include "link/LinkHost.h"
#include "link/ModbusLink.h"
#include "link/SerialPort.h"
#include "link/Watchdog.h"
#include "modes/InputModes.h"
#include "modes/ModeWriter.h"
#include "modes/WriteChain.h"
#include "monitor/LiveMonitor.h"
#include "params/EntryFields.h"
#include "params/Errors.h"
#include "params/ParameterImage.h"
#include "params/ReadBack.h"
#include "params/SettingCombos.h"
#include "session/Borrower.h"
#include "session/EepromState.h"
#include "session/RecentLines.h"
#include "modes/StagedWrites.h"

#include <QObject>
#include <QTimer>
#include <QStringList>
#include <QTimer>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>

struct DriveSessionOptions {
    // The opening sequence's waits and the read button's pause block the thread;
    // tests note them instead. Default: QThread::msleep.
    std::function<void(int ms)> sleep;
    // The longest giveBackAll waits for its borrowers. Each one gives back within the
    // link's ordinary timeouts; this only keeps a faulty one from holding a close
    // forever.
    int giveBackLimitMs = 10000;
};

struct ParameterRow;

class DriveSession : public QObject, public ModeWriter, private LinkHost {
    Q_OBJECT

public:
    using Options = DriveSessionOptions;

    DriveSession(std::unique_ptr<SerialPort> port, std::unique_ptr<Watchdog> watchdog, Options options = {},
                 QObject *parent = nullptr);
    ~DriveSession() override;

    // ---- State ----
    ParameterImage &image() { return image_; }
    const ParameterImage &image() const override { return image_; }
    ModbusLink &link() { return link_; }
    // The writes whose acknowledgement commits their value to the image.
    StagedWrites &stagedWrites() { return staged_; }
    SerialPort &port() { return *port_; }
    Watchdog &watchdog() { return *watchdog_; }
    bool portIsOpen() const { return portOpen_; }
    int gauge() const override { return gauge_; }
    quint8 slaveAddress() const { return link_.slaveAddress(); }
    bool displayValid() const { return readBack_.DisplayValid; }
    // Whether the last full read came from a drive whose parameters are displayed.
    bool lastReadSupported() const { return readBack_.lastReadSupported; }
    const InputModeSelector &modeSelector() const { return modeSelector_; }
    // The items the selector offers after the last build, and the chosen one.
    const ModeSelectorItems &modeSelectorItems() const { return selectorItems_; }
    Download &download() { return download_; }
    LiveMonitor &monitor() { return monitor_; }

    // ---- Bindings: what the window holds that the session reads ----
    // The terminal number as typed in Edit1, pushed to the link at every change. A
    // number that gives no slave address refuses the user's next request with its
    // message; the monitor's polls keep the last good address.
    void setTerminalNumberText(const QString &text);
    QString terminalNumberText() const { return terminalNumber_; }
    // The port and the rate as chosen in the window (ComSelBox, ComboBox2): what the
    // report names, and the rate the monitor's line limit follows before a run.
    void setChosenPortName(const QString &name) { chosenPortName_ = name; }
    QString chosenPortName() const { return chosenPortName_; }
    void setChosenBaudText(const QString &text)
    {
        if (text == chosenBaudText_)
            return;
        chosenBaudText_ = text;
        emit chosenBaudTextChanged(text);
    }
    QString chosenBaudText() const { return chosenBaudText_; }

    // ---- Frame log ----
    // Lines the frame log keeps: a long session must not grow without bound.
    static constexpr int FrameLogLines = 10000;
    // The most recent lines reported through frameLogged, oldest first.
    const QStringList &frameLogLines() const { return frameLog_.lines(); }
    // The same, each with the time it began ("hh:mm:ss.zzz  line").
    QStringList frameLogStamped() const { return frameLog_.stamped(); }

    // ---- Serial port ----
    // The start-up scan: every candidate opened and closed once.
    QStringList scanPorts(const QStringList &candidates);
    // Button13 while closed: the wake-up byte at 110 baud, then the working rate.
    void openPort(const QString &name, const QString &baudText);
    // Button13 while open.
    void closePort();

    // Whether the port is open; when it is not, says so ("请连接伺服驱动器...").
    bool requirePortOpen();

    // ---- Live monitor ----
    // Starts polling the live registers every periodMs, or as fast as the line allows
    // for 0; refused with the closed-port message when the port is closed.
    bool startMonitor(int periodMs);
    void stopMonitor();

    // ---- Read-back and editing ----
    // Button12: the watched full read, with the gauge at 50 until it is back.
    void readAll();
    // Enter in one of the eleven entry fields. Returns what the field should show
    // now: after a refused entry what the drive holds (the image), after one clamped
    // to the class limit the limit written; nothing when it keeps the typed text.
    std::optional<QString> enterField(const WindowField &field, const QString &text);
    // A polarity combo's item picked by the user. These three return false when the
    // choice was refused and nothing was sent: the combo should show the image again.
    bool choosePolarity(Polarity polarity, int item);
    // HallPolar or PolePairNum picked: one word from both.
    bool chooseMotorConfig(int hallItem, int polePairItem);
    // ComboBox4: the item picked or typed; -1 for none.
    bool chooseInputMode(int item);

    // ---- Commands, files, download ----
    void sendCommand(DriveCommand command);
    void unlock();
    void resetByte();
    // Whether a full read or a parameter file has filled the image; when not, says
    // so ("请先读取驱动器参数"): before, the image holds zeros, not a parameter set.
    bool requireParameterSet();
    // Writes the image to a parameter file; false (and the reason shown) on failure.
    bool SaveParameterFile(const QString &fileName);
    // Loads a parameter file over the image; false (and the reason shown) on failure.
    bool loadParameterFile(const QString &fileName);
    // Downloads what the last load put into the image, once it passes the checks of
    // a file against the drive (checkDownload: the drive type read on this
    // connection, a parameter set, the limits the main window applies); otherwise
    // says why not and puts the image back as it was before the load. Before a
    // full read on this connection the drive is unknown: "请先读取驱动器参数".
    void startDownload();

    // ---- ModeWriter: the mode dialogs ----
    void writeField(const ModeField &field, const QString &text) override;
    void writeFields(const std::vector<std::pair<ModeField, QString>> &fields) override;
    void writeSegmentSource(int segment, int item) override;
    void readSegments(std::function<void()> arrived) override;
    void report(const Notice &notice) override;

    // ---- EEPROM state (DriveSessionEeprom.cpp) ----
    // What the drive has applied since the last acknowledged save of this connection.
    const EepromState &eepromState() const { return eeprom_; }
    // The changed parameters, one line each, with the values sent.
    QStringList unsavedChanges() const { return eeprom_.changes(image_); }
    // The last full read of this connection showed the motor turning.
    bool motorTurning() const { return lastReadTurning_; }
    // Sends the save command; done runs with true on its acknowledgement, with false
    // after its timeout ("通信超时" shown first). False, with the reason shown, when
    // nothing could be sent; done never runs then. Another request sent before the
    // answer takes the acknowledgement over, and done never runs either.
    bool saveEeprom(std::function<void(bool acknowledged)> done);
    // Whether a saveEeprom still waits for its answer.
    bool saveEepromPending() const;

    // ---- Change journal (DriveSessionJournal.cpp) ----
    // The journal acknowledged writes and commands go to; none: nothing is recorded.
    void setJournal(Journal *journal);
    Journal *journal() const { return journal_; }
    // Each action records its writes as coming from where it belongs ("输入框",
    // "配置对话框", "下载 <file>", "撤销"). A program that drives the session without
    // a window names one source for all of them ("命令行"); empty: the actions' own.
    void setWriteSource(const QString &source) { fixedSource_ = source; }
    // The drive as the journal names it: the port opened, the slave address, and the
    // type and revision as last read.
    JournalDrive journalDrive() const;
    // The journal's name for the port's current connection: new at every opening.
    QString connectionId() const { return connectionId_; }
    // This connection's changes, newest first, those still to be written included.
    QList<JournalChange> connectionChanges();
    // Writes what was acknowledged and not yet written. The session writes by itself
    // once no user request is out (a chain's records together, after its last reply,
    // so that the disk never stands between an echo and the next request), again every
    // Journal::RetryMs while another program holds the database, and at its end.
    void flushJournal();
    // Writes a change's value before back, once a read of its register shows the
    // drive still holds the change's value after; otherwise says it did not.
    void undoChange(const JournalChange &change);
    // Restores every register this connection changed to what it held before the
    // connection's first change, newest change first, as one chain that stops at the
    // first failure. With every value back and no save in between, the drive holds
    // its EEPROM's values again: the EEPROM mark clears.
    void undoConnection();

    // ---- What instruments borrow (DriveSessionBorrowing.cpp) ----
    // An instrument registers while it holds something of the drive or of the line
    // (Borrower.h) and says when it holds nothing any more; restored is false when
    // what it changed in the drive could not be put back.
    void lend(Borrower &borrower);
    // Why nothing can be run on the drive now (the port closed, no supported drive
    // read yet), in the session's own words; empty when it can.
    QString driveRefusal() const;
    // A notice of an instrument's, shown as the session's own are.
    void notify(const Notice &notice) { showMessage(notice); }
    // Runs an action as the session's own handlers run: an error is shown and ends it,
    // and then false.
    bool runHandler(const std::function<void()> &action) { return handle(action); }
    // The source of the writes an action is about to submit; an echo of RegAlarm
    // from now on (a download writes it) is no command's.
    void writesFrom(const QString &source)
    {
        writeSource_ = fixedSource_.isEmpty() ? source : fixedSource_;
        writesRecorded_ = true;
        lastCommand_.reset();
    }
    // The writes about to be submitted are no changes of the journal (a frequency
    // response's sine: hundreds of setpoints a minute, each put back at the end); what
    // the drive holds is still followed, so the putting back is recorded against it.
    void writesUnrecorded()
    {
        writesFrom(QString());
        writesRecorded_ = false;
    }
    // The drive holds again what it held before these registers were written: they
    // leave the EEPROM list.
    void forgetEepromMarks(const std::vector<quint16> &regs);
    void returned(Borrower &borrower, bool restored = true);
    bool anythingBorrowed() const { return !borrowers_.empty(); }
    // What is held now, one text per borrower.
    QStringList borrowedTexts() const;
    // What a giveBackAll put back into the drive, and what it could not.
    struct GivenBack {
        QStringList restored;
        QStringList notRestored;
    };
    // Asks every borrower to give back what it holds, for this reason; done runs once
    // none holds anything any more (each one given back, or unable to), at once when
    // nothing is borrowed, and at the latest after Options::giveBackLimitMs. Called
    // again while one waits, its done runs with the first one's.
    void giveBackAll(const QString &why, std::function<void(const GivenBack &)> done);
    bool givingBack() const { return !giveBackDone_.empty(); }

signals:
    // A full read has been copied into the image, K forced and the identity logged;
    // lastReadSupported() says whether the window should show it.
    void fullReadApplied();
    void gaugeChanged(int value);
    // A modal message: the receiver returns when the user has closed it. The window
    // shows its text; the command line takes its status from the kind.
    void messageRequested(const Notice &notice);
    // A frame-log entry: a new line, or text that continues the last line.
    void frameLogged(const QString &text, bool newLine);
    void chosenBaudTextChanged(const QString &text);
    void portStateChanged(bool open);
    // The EEPROM state or its list of changes changed.
    void eepromStateChanged();
    // setJournal() was called: another journal, or none.
    void journalAttached();
    // The journal went on or off, or records began, went on or ended waiting for a
    // database another program holds.
    void journalStateChanged();
    // The drive acknowledged a write (every write is the user's: the monitor only
    // reads); registers from address on hold values now, zeros with known false when
    // the echo matched no request the link remembers. Sent before the image commits.
    void writeAcknowledged(quint16 address, const std::vector<quint16> &values, bool known);

private:
    // LinkHost
    void showMessage(const Notice &notice) override;
    void showMessage(Notice::Kind kind, const QString &text) { showMessage(Notice{kind, text, 0}); }
    void setGauge(int value) override;
    void logLine(const QString &line) override;
    void logAppend(const QString &text) override;
    void fullReadArrived(const Reply &reply) override;
    void writeEchoed(quint16 address, const std::vector<quint16> &values, bool known) override;

    // Runs one action as an event handler: an error is shown and ends it. A template,
    // so that a received byte does not wrap its action in a std::function.
    template <typename Action>
    bool handle(Action &&action)
    {
        try {
            action();
            return true;
        } catch (const ReportedError &error) {
            showMessage(error.notice());
            return false;
        }
    }
    // Throw the message of a refusal: the port closed, no supported drive read yet.
    void requireOpen() const;
    void requireRead() const;
    void portLost(const QString &reason);
    void setPortOpen(bool open);

    Options options_;
    ParameterImage image_;
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<Watchdog> watchdog_;
    ModbusLink link_;
    DriveCommands commands_{link_};
    Download download_{link_, image_};
    StagedWrites staged_{link_, image_};
    WriteChain chain_{staged_};
    LiveMonitor monitor_{link_};
    quint64 saveTicket_ = 0; // the link's ticket of the last save to EEPROM
    ReadBack readBack_;
    InputModeSelector modeSelector_;
    ModeSelectorItems selectorItems_;
    QString terminalNumber_ = QStringLiteral("1");
    QString chosenPortName_;
    QString chosenBaudText_;
    // Whatever reports a frame-log entry, the session keeps the line too.
    RecentLines frameLog_{FrameLogLines};
    QMetaObject::Connection keepFrameLog_ = connect(this, &DriveSession::frameLogged, this,
                                                    [this](const QString &text, bool newLine) {
                                                        frameLog_.add(text, newLine);
                                                    });
    bool portOpen_ = false;
    int gauge_ = 0;
    bool imageFilled_ = false;      // a full read or a parameter file has filled the image
    ParameterImage beforeLoad_;     // the image as it was before the last load
    std::optional<quint16> driveTypeRead_; // the drive type of this connection's last full read

    // Which write to RegCommand the session sent last: its echo means a save, a
    // restore of the defaults or neither (the unlock answer can take any value).
    enum class CommandIntent { None, Save, Defaults };
    CommandIntent commandIntent_ = CommandIntent::None;
    EepromState eeprom_;
    bool lastReadTurning_ = false;

    // The change journal's side (DriveSessionJournal.cpp).
    void journalEcho(quint16 address, const std::vector<quint16> &values, bool known);
    struct JournalRecord {
        std::optional<JournalChange> change;
        std::optional<JournalEvent> event;
    };
    void queueJournal(std::function<JournalRecord()> record);
    // The records noted since the last write, made and handed to the journal in order.
    void digestJournal();
    std::vector<std::function<JournalRecord()>> journalPending_;
    static void describeChange(JournalChange &change, const std::vector<const ParameterRow *> &rows,
                               const ParameterImage &before, const ParameterImage &after, bool beforeKnown,
                               quint16 k);
    void journalWriteDue();
    // The drive an echo comes from: the address of the request it answers.
    JournalDrive recordedDrive() const;
    // How often a write that waits for a chain to end looks again.
    static constexpr int ChainCheckMs = 50;
    QTimer journalTimer_;
    QMetaObject::Connection journalState_;
    void journalCommand(quint16 reg, quint16 value);
    void noteDriveHolds(quint16 reg, quint16 value);
    void newJournalConnection();
    void sendUndoStep();
    bool writesRecorded_ = true;
    QString fixedSource_;
    Journal *journal_ = nullptr;
    QString writeSource_;
    QString connectionId_;
    QString openedPortName_;
    QString loadedFileName_;
    std::optional<DriveCommand> lastCommand_;
    bool eepromCommandThisConnection_ = false; // a save or the defaults acknowledged
    // What the drive holds as far as this connection has read it or had it
    // acknowledged; the image may run ahead (a combo's word, a loaded file).
    ParameterImage driveHolds_;
    std::bitset<ImageWords> driveHoldsKnown_;
    // One write of an undo of the connection: a word (06), or a speed's count whole (16).
    struct UndoWrite {
        quint16 reg;
        int words;
        qint64 value;
    };
    std::vector<UndoWrite> undoWrites_;
    std::size_t undoNext_ = 0;
    bool undoRestoresAll_ = false;

    // What instruments borrow (DriveSessionBorrowing.cpp).
    void finishGiveBack();
    void giveBackTimedOut();
    std::vector<Borrower *> borrowers_;
    std::vector<std::function<void(const GivenBack &)>> giveBackDone_;
    QString giveBackWhy_;
    GivenBack givenBack_;
    bool askingAll_ = false; // giveBackAll asks one borrower after another
    QTimer giveBackLimit_;
};
