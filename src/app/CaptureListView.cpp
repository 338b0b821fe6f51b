/*
 * Keeps the monitor page's list of captures in step with the tool and gets each capture onto disk.
 * The saver reports a capture as saved or failed; either way it enters the tool's entries, whose
 * change signal refills the combo box. An entry's CSV path is the one mark of being saved: while
 * it is empty the list says so, and closing asks about it. Rows of the combo box and indexes of
 * the tool's entries are the same numbers, which choosing, saving and refilling rely on.
 */
#include "app/CaptureListView.h"

#include "app/CapturePicture.h"
#include "app/Prompts.h"
#include "monitor/CaptureFiles.h"
#include "monitor/LiveMonitor.h"
#include "monitor/MonitorTool.h"
#include "params/view/TranslatedTextView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace {

// Gives the free function above the class and the class itself one tr() in the context
// MonitorPage.
struct PageText {
    Q_DECLARE_TR_FUNCTIONS(MonitorPage)
};

QString itemText(const MonitorTool::CaptureEntry &entry)
{
    const Capture &c = *entry.capture;
    QString text = PageText::tr("%1  %2  前 %3 / 后 %4")
                       .arg(QDateTime::fromMSecsSinceEpoch(c.zeroWallMs).toString(QStringLiteral("hh:mm:ss.zzz")), c.cause)
                       .arg(c.samplesBefore())
                       .arg(c.samplesAfter());
    // No CSV path means the capture exists in memory only.
    if (entry.csvPath.isEmpty())
        text += PageText::tr("（未保存）");
    return text;
}

} // namespace

CaptureListView::CaptureListView(MonitorTool &tool, const LiveMonitor &monitor, CaptureSaver &saver,
                                 std::function<QSize()> pictureSize, Prompts &prompts, QWidget &page, int top)
    : QObject(&page)
    , tool_(tool)
    , monitor_(monitor)
    , saver_(saver)
    , pictureSize_(std::move(pictureSize))
    , prompts_(prompts)
{
    // The widgets are children of the page, which places and deletes them; this object only keeps
    // pointers to them.
    folder_ = new QPushButton(&page);
    folder_->setObjectName(QStringLiteral("CaptureFolder"));
    folder_->setGeometry(342, top - 1, 84, 23);
    setTranslatedText(folder_, "MonitorPage", QT_TRANSLATE_NOOP("MonitorPage", "保存位置…"));
    list_ = new QComboBox(&page);
    list_->setObjectName(QStringLiteral("CaptureList"));
    list_->setGeometry(430, top, 246, 21);
    list_->setPlaceholderText(PageText::tr("触发记录"));
    saveAs_ = new QPushButton(&page);
    saveAs_->setObjectName(QStringLiteral("CaptureSaveAs"));
    saveAs_->setGeometry(680, top - 1, 80, 23);
    setTranslatedText(saveAs_, "MonitorPage", QT_TRANSLATE_NOOP("MonitorPage", "另存为…"));

    connect(folder_, &QPushButton::clicked, this, &CaptureListView::folderClicked);
    // activated comes from the user's choice only, not from setCurrentIndex(), so fill() can set
    // the row without freezing the view again.
    connect(list_, &QComboBox::activated, this, &CaptureListView::listActivated);
    connect(saveAs_, &QPushButton::clicked, this, &CaptureListView::saveAsClicked);
    connect(&saver_, &CaptureSaver::saved, this, &CaptureListView::saved);
    connect(&saver_, &CaptureSaver::saveFailed, this, &CaptureListView::saveFailed);
    connect(&tool_, &MonitorTool::capturesChanged, this, &CaptureListView::fill);
    // Back to live, no capture is on show: index -1 deselects and brings the placeholder text
    // back.
    connect(&tool_, &MonitorTool::frozenChanged, this, [this] {
        if (!tool_.frozen())
            list_->setCurrentIndex(-1);
    });
}

void CaptureListView::paintSaveAs() { saveAs_->setEnabled(list_->currentIndex() >= 0); }

void CaptureListView::retranslate() { list_->setPlaceholderText(PageText::tr("触发记录")); }

void CaptureListView::folderClicked()
{
    // An empty answer leaves the folder as it was.
    const QString folder = prompts_.folderToUse(PageText::tr("触发记录的保存位置"), saver_.folder());
    if (!folder.isEmpty())
        saver_.setFolder(folder);
}

void CaptureListView::fill()
{
    // Filled anew: the list holds what the monitor still keeps in memory.
    list_->clear();
    for (const MonitorTool::CaptureEntry &entry : tool_.captureEntries())
        list_->addItem(itemText(entry));
    // clear() dropped the selection, so the row of the frozen capture is selected anew.
    list_->setCurrentIndex(tool_.frozenEntry());
}

void CaptureListView::saved(const std::shared_ptr<const Capture> &capture, const QString &csvPath)
{
    // The CSV is on disk by now, so a picture that fails changes only the note, and the capture
    // still counts as saved.
    const QString failure = CapturePicture::saveBeside(*capture, csvPath, pictureSize_(), tool_.shownChannels());
    note_ = failure.isEmpty() ? PageText::tr("已保存 %1").arg(QFileInfo(csvPath).completeBaseName()) : failure;
    failureShown_ = false; // the folder takes files again: a new failure is news
    tool_.addCapture(capture, csvPath, monitor_.captures());
    emit changed();
}

void CaptureListView::saveFailed(const std::shared_ptr<const Capture> &capture, const QString &message)
{
    // Listed as unsaved, to be saved elsewhere with "另存为…".
    note_ = message;
    // The empty path is what marks the entry as unsaved, for the list and for unsavedAllowClose().
    tool_.addCapture(capture, QString(), monitor_.captures());
    emit changed();
    // The first failure in a row gets a box with the whole reason: the status line is
    // short, and a capture that only lives in memory is lost with the program.
    if (!failureShown_) {
        // Set before the box opens, so a further failure arriving while it is up does not open a
        // second one.
        failureShown_ = true;
        prompts_.message(message + QLatin1Char('\n') + PageText::tr("触发记录仍在内存中，可用“另存为…”保存到别处。"));
    }
}

void CaptureListView::listActivated()
{
    const int i = list_->currentIndex();
    // Guards against no selection (-1) and against a row past the end of the entries.
    if (i < 0 || i >= int(tool_.captureEntries().size()))
        return;
    tool_.freeze(tool_.captureEntries()[std::size_t(i)].capture);
    emit changed();
}

// Writes the CSV, then the picture beside it, and returns the reason of a failure or an empty
// text. entry must be a valid index; the callers see to that. A failed CSV returns at once and
// leaves the entry unsaved.
QString CaptureListView::saveTo(int entry, const QString &path)
{
    const Capture &capture = *tool_.captureEntries()[std::size_t(entry)].capture;
    const QString failure = saveCaptureCsv(capture, saver_.meta(), path);
    if (!failure.isEmpty())
        return failure;
    // The picture shows the channels on display now, at the size the page gives now, not those of
    // the moment of capture.
    const QString pictureFailure = CapturePicture::saveBeside(capture, path, pictureSize_(), tool_.shownChannels());
    tool_.captureSaved(entry, path); // a picture that failed leaves the capture saved
    return pictureFailure;
}

void CaptureListView::saveAsClicked()
{
    const int i = list_->currentIndex();
    if (i < 0 || i >= int(tool_.captureEntries().size()))
        return;
    FileChoice choice;
    choice.caption = PageText::tr("另存触发记录");
    choice.filter = QStringLiteral("*.csv");
    const QString path = prompts_.fileToSave(choice);
    if (path.isEmpty())
        return;
    // The text may concern the picture alone; the entry then counts as saved although a message
    // appears.
    const QString failure = saveTo(i, path);
    if (!failure.isEmpty())
        prompts_.message(failure);
}

// True lets the window close. With nothing unsaved no question is asked.
bool CaptureListView::unsavedAllowClose()
{
    const int unsaved = tool_.unsavedCaptures();
    if (unsaved == 0)
        return true;
    const int choice = prompts_.question(PageText::tr("有 %1 个触发记录未能保存，关闭后将丢失。").arg(unsaved),
                                         {PageText::tr("保存…"), PageText::tr("直接关闭"), PageText::tr("取消")});
    // The answers count from 0 in the order given: 0 saves, 1 closes and loses the captures, and
    // whatever else comes back keeps the window open.
    if (choice == 1)
        return true;
    if (choice != 0)
        return false;
    // One folder serves all the unsaved captures. It is used for this once and does not become the
    // saver's folder; giving none cancels the close.
    const QString folder = prompts_.folderToUse(PageText::tr("触发记录的保存位置"), saver_.folder());
    if (folder.isEmpty())
        return false;
    QStringList failures;
    // Runs by index because saveTo() needs it. The entry is looked up anew on each pass, as
    // saveTo() changes the tool's records.
    for (std::size_t i = 0; i < tool_.captureEntries().size(); ++i) {
        const MonitorTool::CaptureEntry &entry = tool_.captureEntries()[i];
        if (!entry.csvPath.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(captureBaseName(*entry.capture) + QStringLiteral(".csv"));
        const QString failure = saveTo(int(i), path);
        // A failure does not end the loop: the remaining captures are still tried, and the reasons
        // are shown together at the end.
        if (!failure.isEmpty())
            failures << failure;
    }
    if (failures.isEmpty())
        return true;
    prompts_.message(failures.join(QLatin1Char('\n')));
    // A capture whose CSV could not be written keeps the window open, to be tried
    // elsewhere; a picture alone does not.
    return tool_.unsavedCaptures() == 0;
}
