#pragma once
// The monitor page's trigger row: the source (which of channel, edge and level apply),
// pre and post windows, single or continuous, the arm button and the status that
// counts down a capture under way. It reads the trigger as its controls set it and
// paints the monitor's trigger state; arming is the page's.
#include "monitor/MonitorTrigger.h"

#include <QObject>
#include <QString>

class LiveMonitor;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QWidget;

class MonitorTriggerRow : public QObject {
    Q_OBJECT
public:
    // Its controls on the page, in the row at the top y.
    MonitorTriggerRow(QWidget &page, int top);

    // The trigger as the row's controls set it.
    TriggerSettings settings() const;
    // The arm button's text, the settings locked while armed, and the status: the
    // capture under way, waiting, or the note left by the last capture.
    void paint(const LiveMonitor &monitor, const QString &note);
    // The items of the combos in the window's language.
    void retranslate();

signals:
    void armClicked();

private:
    // The channel combo's items for the source, and which of the controls apply.
    void fillChannels();

    QComboBox *source_ = nullptr;
    QComboBox *channel_ = nullptr;
    QComboBox *edge_ = nullptr;
    QDoubleSpinBox *level_ = nullptr;
    QDoubleSpinBox *pre_ = nullptr;
    QDoubleSpinBox *post_ = nullptr;
    QComboBox *mode_ = nullptr;
    QPushButton *arm_ = nullptr;
    QLabel *status_ = nullptr;
};
