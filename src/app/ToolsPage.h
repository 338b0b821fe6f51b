#pragma once
// The page "工具" of the main window: comparing a parameter file with the drive,
// downloading that file, exporting the comparison, the commissioning report, and the
// change journal of the drive with its undo, and the scan of the bus.
// Nothing on it sends anything by itself: every read or write starts from a button.
#include "commands/Compare.h"
#include "journal/Journal.h"
#include "params/ParameterImage.h"

#include <QWidget>
#include <optional>

class BusScanDialog;
class DriveSession;
class Prompts;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

class ToolsPage : public QWidget {
    Q_OBJECT
public:
    // TabSheet4; its window title, "工具", is its tab's text.
    ToolsPage(DriveSession &session, Prompts &prompts, QWidget *parent = nullptr);

    void CompareFileClick();
    void CompareDownloadClick();
    void CompareExportClick();
    void ReportButtonClick();
    void JournalUndoClick();
    void JournalUndoAllClick();
    void JournalExportClick();
    // "扫描总线…": the scan's dialog, kept between scans with its last result.
    void BusScanClick();
    // Shows the journal again: the rows of this drive, or of this connection.
    void refreshJournal();
    // The changes the journal table shows, in its order.
    const QList<JournalChange> &journalShown() const { return journalShown_; }

    // The comparison shown, once one has been made.
    const std::optional<Comparison> &comparison() const { return comparison_; }
    // Whether a comparison waits for the drive's full read.
    bool waitingForDrive() const { return waiting_; }

signals:
    // A drive of the scan's list was double-clicked: its address is the terminal number.
    void addressChosen(int address);

protected:
    // QEvent::LanguageChange: the title, the table's header and the file and count
    // lines (the buttons re-translate by themselves).
    void changeEvent(QEvent *event) override;

private:
    // Starts waiting for the next full read; the comparison is built when it arrives.
    void awaitDrive();
    void driveRead();
    void driveNotRead();
    void showComparison();

    DriveSession &session_;
    Prompts &prompts_;
    QString fileName_;
    ParameterImage fileImage_;
    bool haveFile_ = false;
    bool waiting_ = false;
    std::optional<Comparison> comparison_;
    Journal *watchedJournal_ = nullptr;
    BusScanDialog *busScan_ = nullptr;
    QList<JournalChange> journalShown_;

    QPushButton *CompareFile = nullptr;
    QPushButton *CompareDownload = nullptr;
    QPushButton *CompareExport = nullptr;
    QPushButton *ReportButton = nullptr;
    QPushButton *BusScan = nullptr;
    QCheckBox *CompareOnlyDifferences = nullptr;
    QLabel *CompareSource = nullptr; // the file compared
    QLabel *CompareCount = nullptr;  // the count of differences
    QTableWidget *CompareTable = nullptr;
    // The change journal: this drive's changes, newest first.
    QCheckBox *JournalThisSession = nullptr;
    QPushButton *JournalUndo = nullptr;
    QPushButton *JournalUndoAll = nullptr;
    QPushButton *JournalExport = nullptr;
    QLabel *JournalState = nullptr; // the drive the table is of, or why the journal is off
    QTableWidget *JournalTable = nullptr;
};
