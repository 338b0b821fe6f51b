#pragma once
// The monitor page's captures: the folder they are written to, the list of those this
// program made (an unsaved one marked so), one chosen to look at frozen on the plot,
// and "另存为…" for one wherever the user says. Each capture is written with its
// picture beside it; one that cannot be written stays in memory, listed, and a close
// asks about it.
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class CaptureSaver;
class LiveMonitor;
class MonitorTool;
class Prompts;
class QComboBox;
class QPushButton;
class QWidget;
struct Capture;

class CaptureListView : public QObject {
    Q_OBJECT
public:
    // Its controls on the page, in the row at the top y; pictureSize: the size of the
    // pictures written beside the captures, the plot's.
    CaptureListView(MonitorTool &tool, const LiveMonitor &monitor, CaptureSaver &saver,
                    std::function<QSize()> pictureSize, Prompts &prompts, QWidget &page, int top);

    // What the trigger's status says after the last capture: saved, or why not.
    const QString &note() const { return note_; }
    void clearNote() { note_.clear(); }
    // "另存为…" applies to the capture chosen in the list.
    void paintSaveAs();
    void retranslate();
    // A close with captures unsaved asks: "保存…" writes them into a folder the user
    // picks (true once every one is written), "直接关闭" leaves them, "取消" keeps the
    // window. True at once when none is unsaved.
    bool unsavedAllowClose();

    void folderClicked();
    void listActivated();
    void saveAsClicked();

signals:
    // A capture listed or chosen: the page paints the trigger's status again.
    void changed();

private:
    void saved(const std::shared_ptr<const Capture> &capture, const QString &csvPath);
    void saveFailed(const std::shared_ptr<const Capture> &capture, const QString &message);
    // The list as the tool holds it, the capture looked at chosen.
    void fill();
    // The CSV into path and the picture beside it; the message when either failed.
    QString saveTo(int entry, const QString &path);

    MonitorTool &tool_;
    const LiveMonitor &monitor_;
    CaptureSaver &saver_;
    std::function<QSize()> pictureSize_;
    Prompts &prompts_;
    QPushButton *folder_ = nullptr;
    QComboBox *list_ = nullptr;
    QPushButton *saveAs_ = nullptr;
    QString note_;
    bool failureShown_ = false; // a box said why a capture could not be written
};
