/*
 * Runs a page with two halves over one drive session: a parameter file compared with the drive,
 * and the change journal with its undo. Choosing or downloading a file stores its image in
 * fileImage_ and sets waiting_; the session's signals then end the wait in driveRead or
 * driveNotRead, which build the comparison_ that showComparison paints and the CSV export and the
 * report use again. The journal half is rebuilt by refreshJournal at each signal of the session or
 * the journal, and journalShown_ keeps the rows behind the table for undo and export. Handlers
 * that touch the drive first ask the session whether the port is open.
 */
#include "app/ToolsPage.h"

#include "app/BusScanDialog.h"
#include "app/CapturePicture.h"
#include "app/PageControls.h"
#include "app/Prompts.h"
#include "app/ReportWriter.h"
#include "commands/JournalRows.h"
#include "commands/ParameterFile.h"
#include "commands/Report.h"
#include "params/view/TranslatedTextView.h"
#include "session/DriveSession.h"

#include "ProgramVersion.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Background of each cell in a row whose file and drive values differ.
const QColor DifferenceColour(255, 208, 208);
const QColor ReferenceColour(110, 110, 110); // values the drive reports: never a difference

// A file dialog of the page: no caption of its own, one filter.
FileChoice fileOf(const QString &filter)
{
    FileChoice choice;
    choice.filter = filter;
    return choice;
}

} // namespace

// The order matters in two places: the widgets of the journal must exist before the first
// refreshJournal, and the signals that end a wait are connected before a button can start one.
ToolsPage::ToolsPage(DriveSession &session, Prompts &prompts, QWidget *parent)
    : QWidget(parent)
    , session_(session)
    , prompts_(prompts)
{
    setObjectName(QStringLiteral("TabSheet4"));
    setWindowTitle(tr("工具"));

    // QT_TR_NOOP only marks a text for extraction, under the class's name. The helpers get the
    // untranslated text with this context so they can look it up later, so the string has to stay
    // equal to the class name.
    constexpr const char *context = "ToolsPage";
    CompareFile = addButton(this, "CompareFile", context, QT_TR_NOOP("与文件比较…"), {12, 12, 110, 23});
    CompareDownload = addButton(this, "CompareDownload", context, QT_TR_NOOP("下载此文件"), {130, 12, 90, 23});
    CompareExport = addButton(this, "CompareExport", context, QT_TR_NOOP("导出比较结果…"), {228, 12, 110, 23});
    ReportButton = addButton(this, "ReportButton", context, QT_TR_NOOP("生成调试报告…"), {632, 12, 116, 23});
    BusScan = addButton(this, "BusScan", context, QT_TR_NOOP("扫描总线…"), {508, 12, 116, 23});
    // Off until there is something to act on: CompareFileClick enables the download once a file
    // has been read, showComparison the export once a comparison exists.
    CompareDownload->setEnabled(false);
    CompareExport->setEnabled(false);

    CompareOnlyDifferences = new QCheckBox(this);
    setTranslatedText(CompareOnlyDifferences, context, QT_TR_NOOP("只显示不同项"));
    CompareOnlyDifferences->setObjectName(QStringLiteral("CompareOnlyDifferences"));
    CompareOnlyDifferences->setGeometry(352, 14, 120, 19);

    CompareSource = addTextLine(this, "CompareSource", {12, 42, 520, 17});
    CompareCount = addTextLine(this, "CompareCount", {540, 42, 208, 17});
    CompareCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    CompareTable = new QTableWidget(0, 5, this);
    CompareTable->setObjectName(QStringLiteral("CompareTable"));
    CompareTable->setGeometry(12, 64, 736, 170);
    CompareTable->setHorizontalHeaderLabels({tr("地址"), tr("名称"), tr("单位"), tr("文件值"), tr("驱动器值")});
    CompareTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CompareTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    CompareTable->verticalHeader()->setVisible(false);
    CompareTable->verticalHeader()->setDefaultSectionSize(20);
    // The widths add up to 718 of the table's 736 pixels; the last section then stretches over
    // what is left.
    const int widths[] = {104, 190, 44, 190, 190};
    for (int c = 0; c < 5; ++c)
        CompareTable->setColumnWidth(c, widths[c]);
    CompareTable->horizontalHeader()->setStretchLastSection(true);

    // The change journal, below the comparison.
    JournalThisSession = new QCheckBox(this);
    setTranslatedText(JournalThisSession, context, QT_TR_NOOP("仅本次连接"));
    JournalThisSession->setObjectName(QStringLiteral("JournalThisSession"));
    JournalThisSession->setGeometry(12, 244, 120, 19);
    // Set before toggled is connected below, so it doesn't call refreshJournal while JournalState
    // and JournalTable are still null.
    JournalThisSession->setChecked(true);
    JournalUndo = addButton(this, "JournalUndo", context, QT_TR_NOOP("撤销所选"), {140, 242, 90, 23});
    JournalUndoAll = addButton(this, "JournalUndoAll", context, QT_TR_NOOP("撤销本次全部修改"), {238, 242, 140, 23});
    JournalExport = addButton(this, "JournalExport", context, QT_TR_NOOP("导出…"), {386, 242, 80, 23});
    JournalState = addTextLine(this, "JournalState", {12, 270, 736, 17});
    JournalTable = new QTableWidget(0, 5, this);
    JournalTable->setObjectName(QStringLiteral("JournalTable"));
    JournalTable->setGeometry(12, 290, 736, 152);
    JournalTable->setHorizontalHeaderLabels(journalHeader());
    JournalTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JournalTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time, because JournalUndoClick undoes a single change and looks only at the
    // first selected cell.
    JournalTable->setSelectionMode(QAbstractItemView::SingleSelection);
    JournalTable->verticalHeader()->setVisible(false);
    JournalTable->verticalHeader()->setDefaultSectionSize(20);
    const int journalWidths[] = {140, 200, 220, 110, 60};
    for (int c = 0; c < 5; ++c)
        JournalTable->setColumnWidth(c, journalWidths[c]);
    JournalTable->horizontalHeader()->setStretchLastSection(true);
    connect(JournalUndo, &QPushButton::clicked, this, &ToolsPage::JournalUndoClick);
    connect(JournalUndoAll, &QPushButton::clicked, this, &ToolsPage::JournalUndoAllClick);
    connect(JournalExport, &QPushButton::clicked, this, &ToolsPage::JournalExportClick);
    connect(JournalThisSession, &QCheckBox::toggled, this, &ToolsPage::refreshJournal);
    connect(JournalTable, &QTableWidget::itemSelectionChanged, this,
            [this] { JournalUndo->setEnabled(!JournalTable->selectedItems().isEmpty()); });
    // The drive's identity comes with a full read; a new connection starts an empty list.
    connect(&session_, &DriveSession::journalAttached, this, &ToolsPage::refreshJournal);
    connect(&session_, &DriveSession::fullReadApplied, this, &ToolsPage::refreshJournal);
    connect(&session_, &DriveSession::portStateChanged, this, &ToolsPage::refreshJournal);
    connect(&session_, &DriveSession::journalStateChanged, this, &ToolsPage::refreshJournal);
    // Gives the state line and the three buttons their first values, since no signal may come
    // before the page is shown.
    refreshJournal();

    connect(CompareFile, &QPushButton::clicked, this, &ToolsPage::CompareFileClick);
    connect(CompareDownload, &QPushButton::clicked, this, &ToolsPage::CompareDownloadClick);
    connect(CompareExport, &QPushButton::clicked, this, &ToolsPage::CompareExportClick);
    connect(ReportButton, &QPushButton::clicked, this, &ToolsPage::ReportButtonClick);
    connect(BusScan, &QPushButton::clicked, this, &ToolsPage::BusScanClick);
    // The checkbox only filters what is stored: the table is built again from comparison_ and the
    // drive is not read.
    connect(CompareOnlyDifferences, &QCheckBox::toggled, this, &ToolsPage::showComparison);

    // A comparison waits for the read it started: its reply, or whatever ends it
    // without one (the give-up's "通信超时", a refusal, the port going).
    connect(&session_, &DriveSession::fullReadApplied, this, [this] {
        // A full read that arrives during the wait is taken whoever started it. Outside a wait the
        // shown comparison stays as it was, even when the drive is read again.
        if (waiting_)
            driveRead();
    });
    connect(&session_, &DriveSession::messageRequested, this, [this] {
        if (waiting_)
            driveNotRead();
    });
    // Only the closing of the port ends a wait; this runs beside the refreshJournal connected to
    // the same signal above.
    connect(&session_, &DriveSession::portStateChanged, this, [this](bool open) {
        if (waiting_ && !open)
            driveNotRead();
    });
}

void ToolsPage::BusScanClick()
{
    if (!session_.requirePortOpen())
        return;
    // The dialog is made at the first scan and connected only then. Connecting at each click would
    // forward one chosen address several times.
    if (!busScan_) {
        busScan_ = new BusScanDialog(session_, this);
        connect(busScan_, &BusScanDialog::addressChosen, this, &ToolsPage::addressChosen);
    }
    busScan_->open();
}

void ToolsPage::awaitDrive()
{
    // Callers set this before they ask the session for anything, so that a message emitted during
    // the request itself already counts as the end of the wait.
    waiting_ = true;
    CompareCount->setText(tr("正在读取驱动器…"));
}

void ToolsPage::CompareFileClick()
{
    // The comparison reads the drive: nothing is loaded while the port is closed.
    if (!session_.requirePortOpen())
        return;
    const QString fileName = prompts_.fileToOpen(fileOf(QStringLiteral("*.esp")));
    if (fileName.isEmpty())
        return;
    // The file is read into a local image first. If that fails, the earlier file, its image and
    // its comparison all stay usable.
    ParameterImage image;
    const QString failure = readParameterFile(image, fileName);
    if (!failure.isEmpty()) {
        prompts_.message(failure);
        return;
    }
    fileName_ = fileName;
    fileImage_ = image;
    haveFile_ = true;
    CompareSource->setText(tr("参考文件：%1").arg(QDir::toNativeSeparators(fileName)));
    CompareDownload->setEnabled(true);
    awaitDrive();
    // Until the read ends, the table keeps the rows of the previous comparison, if there was one;
    // only the count line says that the drive is being read.
    session_.readAll();
}

void ToolsPage::CompareDownloadClick()
{
    // The file is checked first, so without one the click ends before requirePortOpen is asked.
    if (!haveFile_ || !session_.requirePortOpen())
        return;
    // A download changes what a turning motor runs with: the last read decides, and
    // the user, as before a save.
    if (session_.motorTurning()
        && prompts_.question(tr("电机正在运转，下载将改变运行参数。仍要下载吗？"), {tr("下载"), tr("取消")}) != 0)
        return;
    // The ordinary download, as Button11 runs it; the file is read again, so what
    // is compared afterwards is what went out.
    if (!session_.loadParameterFile(fileName_))
        return;
    // Copied now, while the session's image holds the file. driveRead takes the same session image
    // as the drive's values, so a copy made at that point would compare the drive with itself.
    fileImage_ = session_.image();
    awaitDrive();
    // No read is requested here: the wait set above ends at the next full read, message or closing
    // of the port.
    session_.startDownload();
}

// Ends the wait with a full comparison. It relies on session_.image() already holding the values
// read when fullReadApplied arrives.
void ToolsPage::driveRead()
{
    waiting_ = false;
    comparison_ = compareWithDrive(fileName_, fileImage_, session_.image());
    showComparison();
}

// Ends the wait without drive values: the file's rows replace any earlier comparison, and
// Comparison::driveRead tells showComparison and the export that nothing was compared.
void ToolsPage::driveNotRead()
{
    waiting_ = false;
    comparison_ = compareWithoutDrive(fileName_, fileImage_);
    showComparison();
}

void ToolsPage::changeEvent(QEvent *event)
{
    // CompareTable is null until the constructor makes it, so an event that comes earlier goes
    // straight to the base class.
    if (event->type() == QEvent::LanguageChange && CompareTable) {
        setWindowTitle(tr("工具"));
        CompareTable->setHorizontalHeaderLabels({tr("地址"), tr("名称"), tr("单位"), tr("文件值"), tr("驱动器值")});
        if (haveFile_)
            CompareSource->setText(tr("参考文件：%1").arg(QDir::toNativeSeparators(fileName_)));
        // The count line has two uses. Calling showComparison during a wait would put the previous
        // count over the text that says the drive is being read.
        if (waiting_)
            CompareCount->setText(tr("正在读取驱动器…"));
        else
            showComparison();
        JournalTable->setHorizontalHeaderLabels(journalHeader());
        refreshJournal();
    }
    QWidget::changeEvent(event);
}

// Builds the whole table again from comparison_ and the checkbox, so it can be called at any time;
// with no comparison yet it leaves an empty table and the export button off.
void ToolsPage::showComparison()
{
    CompareTable->setRowCount(0);
    if (!comparison_)
        return;
    const Comparison &c = *comparison_;
    // Enabled even when the drive was not read; CompareExportClick then answers with a message
    // instead of a file.
    CompareExport->setEnabled(true);
    // Both numbers come from the comparison, not from the table. With 120 rows of which 3 differ,
    // the line says 120 and 3 whether or not the checkbox hides the equal ones.
    CompareCount->setText(c.driveRead ? tr("共 %1 项，不同 %2 项").arg(c.rows.size()).arg(c.differences)
                                      : tr("未能读取驱动器"));
    const bool onlyDifferences = CompareOnlyDifferences->isChecked();
    for (const ComparisonRow &row : c.rows) {
        if (onlyDifferences && !row.differs)
            continue;
        // Rows are appended, so with the filter on a table row is not an index into c.rows: if
        // only rows 1 and 4 differ, they become table rows 0 and 1.
        const int r = CompareTable->rowCount();
        CompareTable->insertRow(r);
        const QStringList texts{addressText(row), row.caption, row.unit, row.fileValue, row.driveValue};
        for (int col = 0; col < texts.size(); ++col) {
            auto *item = new QTableWidgetItem(texts[col]);
            if (row.differs)
                item->setBackground(DifferenceColour);
            if (!row.compared) {
                item->setForeground(ReferenceColour);
                item->setToolTip(tr("驱动器的状态值，不参与比较"));
            }
            CompareTable->setItem(r, col, item);
        }
    }
}

void ToolsPage::CompareExportClick()
{
    if (!comparison_)
        return;
    // Without the drive's values there is nothing compared: a file of the reference
    // alone would read as "no differences".
    if (!comparison_->driveRead) {
        prompts_.message(tr("没有可导出的比较结果"));
        return;
    }
    const QString fileName = prompts_.fileToSave(fileOf(QStringLiteral("*.csv")));
    if (fileName.isEmpty())
        return;
    // The whole comparison is handed over, whatever the checkbox hides in the table.
    const QString failure = saveComparisonCsv(*comparison_, fileName);
    if (!failure.isEmpty())
        prompts_.message(failure);
}

void ToolsPage::ReportButtonClick()
{
    // A report is of a drive: its values as last read.
    if (!session_.displayValid()) {
        // Looked up in the context "DriveSession", where this text is translated; tr() would
        // search under ToolsPage.
        prompts_.message(QCoreApplication::translate("DriveSession", "请先读取驱动器参数"));
        return;
    }
    const QString fileName = prompts_.fileToSave(fileOf(QStringLiteral("*.pdf")));
    if (fileName.isEmpty())
        return;
    // Gathered only after a file name is chosen, so the time and the values are those at the
    // moment of writing.
    ReportInputs in;
    in.when = QDateTime::currentDateTime();
    in.programVersion = QStringLiteral(ESP_VERSION);
    in.port = session_.chosenPortName();
    in.baudRate = session_.chosenBaudText();
    in.terminalNumber = session_.terminalNumberText();
    in.image = session_.image();
    in.eepromUnsaved = session_.eepromState().unsaved();
    in.eepromChanges = session_.unsavedChanges();
    // Empty if no comparison has been made. An earlier one goes in as it stands and is not built
    // again from the image above.
    in.comparison = comparison_;
    in.frameLog = session_.frameLogStamped();
    if (session_.journal() && session_.journal()->isOpen())
        in.journalChanges = session_.connectionChanges();
    CapturePicture::addCapturesTo(in, session_.monitor());
    const QString failure = writeReportFiles(reportHtml(in), fileName);
    if (!failure.isEmpty())
        prompts_.message(failure);
}

// Follows the session's current journal, describes its state, picks the rows to show and fills the
// table. It takes no arguments and starts from scratch, so any of the connected signals can call
// it in any order.
void ToolsPage::refreshJournal()
{
    Journal *journal = session_.journal();
    // The session can hold a different journal object from last time, or none. Connecting only on
    // a change keeps one connection per journal; otherwise each refresh would add another and one
    // change would repaint several times.
    if (journal != watchedJournal_) {
        if (watchedJournal_)
            disconnect(watchedJournal_, nullptr, this, nullptr);
        watchedJournal_ = journal;
        if (journal) {
            connect(journal, &Journal::changed, this, &ToolsPage::refreshJournal);
            // Forgets the pointer when the journal goes, or the next refresh would pass a dangling
            // one to disconnect.
            connect(journal, &QObject::destroyed, this, [this] {
                watchedJournal_ = nullptr;
                journalShown_.clear();
            });
        }
    }
    const bool on = journal && journal->isOpen();
    if (!journal) {
        JournalState->setText(tr("修改记录已关闭"));
    } else if (!on) {
        JournalState->setText(tr("修改记录已关闭：%1").arg(journal->failure()));
    } else if (journal->busy() && journal->waiting() > 0) {
        JournalState->setText(tr("修改记录暂未写入：数据库被其他程序占用，%1 项记录保存在内存中，解除占用后自动写入")
                                  .arg(journal->waiting()));
    } else {
        // The drive has no serial number: what the table shows is of every drive
        // that answers with this identity.
        const JournalDrive drive = session_.journalDrive();
        // Type and revision both 0 count as not yet read. Otherwise each is shown in hexadecimal,
        // padded to four digits: 42 appears as 002a.
        JournalState->setText(drive.driveType == 0 && drive.revision == 0
                                  ? tr("驱动器 %1，站号 %2，类型与版本尚未读取").arg(drive.port).arg(drive.slave)
                                  : tr("驱动器 %1，站号 %2，类型 %3，版本 %4（同一串口、站号与型号的驱动器共用此记录）")
                                        .arg(drive.port)
                                        .arg(drive.slave)
                                        .arg(drive.driveType, 4, 16, QLatin1Char('0'))
                                        .arg(drive.revision, 4, 16, QLatin1Char('0')));
    }
    JournalState->setToolTip(JournalState->text());
    if (!on) {
        journalShown_.clear();
    } else if (JournalThisSession->isChecked()) {
        journalShown_ = session_.connectionChanges();
    } else {
        // Only the drive is set, so the query is not limited to this connection; its other fields
        // keep their defaults.
        JournalQuery query;
        query.drive = session_.journalDrive();
        journalShown_ = journal->changes(query);
    }
    JournalTable->setRowCount(0);
    for (const JournalChange &change : journalShown_) {
        // No change is skipped, so table row and index in journalShown_ are the same number.
        // JournalUndoClick depends on this.
        const int r = JournalTable->rowCount();
        JournalTable->insertRow(r);
        const QStringList texts = journalRowTexts(change);
        for (int col = 0; col < texts.size(); ++col)
            JournalTable->setItem(r, col, new QTableWidgetItem(texts[col]));
    }
    // Emptying the table dropped the selection, so after a refresh the user has to pick a row
    // again before undoing.
    JournalUndo->setEnabled(on && !JournalTable->selectedItems().isEmpty());
    JournalUndoAll->setEnabled(on);
    JournalExport->setEnabled(on);
}

void ToolsPage::JournalUndoClick()
{
    const QList<QTableWidgetItem *> selected = JournalTable->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = selected.front()->row();
    // journalShown_ is cleared when the journal is destroyed, while the table keeps its rows until
    // the next refresh; a click in between must not index the empty list.
    if (row < 0 || row >= journalShown_.size())
        return;
    session_.undoChange(journalShown_[row]);
}

void ToolsPage::JournalUndoAllClick()
{
    if (!session_.requirePortOpen())
        return;
    // Undoing everything writes many parameters at once, so it is confirmed, unlike the undo of
    // one row. Only button 0 goes ahead.
    const int chosen = prompts_.question(tr("把本次连接修改过的全部参数恢复为连接后第一次读取的数值？"),
                                         {tr("恢复"), tr("取消")});
    if (chosen == 0)
        session_.undoConnection();
}

void ToolsPage::JournalExportClick()
{
    const QString fileName = prompts_.fileToSave(fileOf(QStringLiteral("*.csv")));
    if (fileName.isEmpty())
        return;
    // Writes the list behind the table, so JournalThisSession decides whether the file covers this
    // connection or the drive's stored changes.
    const QString failure = saveJournalCsv(journalShown_, fileName);
    if (!failure.isEmpty())
        prompts_.message(failure);
}
