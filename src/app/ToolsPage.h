#pragma once
// The page "工具" of the main window: comparing a parameter file with the drive,
// downloading that file, exporting the comparison, and the commissioning report.
// Nothing on it sends anything by itself: every read or write starts from a button.
#include "commands/Compare.h"
#include "params/ParameterImage.h"

#include <QWidget>
#include <functional>
#include <optional>

class DriveSession;
class EepromStateView;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TForm1;

// Creates the page (after "监视" when the window has that page, otherwise after
// "帮助") and keeps the label EepromState of the operations group painted.
void installToolsPage(TForm1 &form);

class ToolsPage : public QWidget {
    Q_OBJECT
public:
    ToolsPage(TForm1 &form, EepromStateView &eepromMark);

    // Test seams for the file dialogs: the chosen file, empty for cancel.
    std::function<QString()> chooseCompareFile;
    std::function<QString()> chooseExportFile;
    std::function<QString()> chooseReportFile;

    void CompareFileClick();
    void CompareDownloadClick();
    void CompareExportClick();
    void ReportButtonClick();

    // The comparison shown, once one has been made.
    const std::optional<Comparison> &comparison() const { return comparison_; }
    // Whether a comparison waits for the drive's full read.
    bool waitingForDrive() const { return waiting_; }

    QPushButton *CompareFile = nullptr;
    QPushButton *CompareDownload = nullptr;
    QPushButton *CompareExport = nullptr;
    QPushButton *ReportButton = nullptr;
    QCheckBox *CompareOnlyDifferences = nullptr;
    QLabel *CompareSource = nullptr; // the file compared
    QLabel *CompareCount = nullptr;  // the count of differences
    QTableWidget *CompareTable = nullptr;

protected:
    // QEvent::LanguageChange: the tab, the table's header, the file and count lines
    // and the EEPROM state label (the buttons re-translate by themselves).
    void changeEvent(QEvent *event) override;

private:
    // Starts waiting for the next full read; the comparison is built when it arrives.
    void awaitDrive();
    void driveRead();
    void driveNotRead();
    void showComparison();

    TForm1 &form_;
    DriveSession &session_;
    EepromStateView &eepromMark_;
    QString fileName_;
    ParameterImage fileImage_;
    bool haveFile_ = false;
    bool waiting_ = false;
    std::optional<Comparison> comparison_;
};
