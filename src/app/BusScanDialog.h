#pragma once
// "扫描总线": the drives on the bus, found by reading the identity word at each
// address of a range. A double click on a drive, or Enter on it, makes its address
// the terminal number. The scan's reads name their own addresses, so the terminal
// number and the monitor are left as they are while it runs.
#include "commands/BusScan.h"
#include "session/Borrower.h"

#include <QDialog>

class DriveSession;
class Prompts;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QSpinBox;

class BusScanDialog : public QDialog, private Borrower {
    Q_OBJECT
public:
    BusScanDialog(DriveSession &session, QWidget *parent = nullptr);
    ~BusScanDialog() override;

    // BusScanStart: starts a scan of the range, or stops the one under way.
    void BusScanStartClick();

signals:
    void addressChosen(int address);

protected:
    // Closing the dialog stops the scan; the read that is out still ends first.
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Borrower: the line, while a scan runs. A close of the port or the program takes
    // the read that is out back and ends the scan there.
    QString borrowedText() const override;
    bool holdsDriveRegisters() const override { return false; }
    void giveBack(const QString &) override { scan_.abandon(); }

    void progress(int address);
    void finished(const ScanResult &result);
    void chosen(QListWidgetItem *item);
    void showDrives();
    void showState();

    DriveSession &session_;
    BusScan scan_;
    ScanResult result_;
    int first_ = 0;
    int last_ = 0;
    int address_ = 0; // the address being read while a scan runs

    QSpinBox *BusScanFrom = nullptr;
    QSpinBox *BusScanTo = nullptr;
    QPushButton *BusScanStart = nullptr;
    QProgressBar *BusScanProgress = nullptr;
    QLabel *BusScanState = nullptr;
    QListWidget *BusScanList = nullptr;
};
