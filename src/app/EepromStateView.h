#pragma once
// The mark "未保存" beside Button17 and, as its tooltip, the list of what the drive
// holds only until power-off, and whether the change journal's records of it wait for
// a database another program holds.
//
// The mark follows every change at once. The list formats every written row, and a
// download's 35 echoes can arrive within a few milliseconds of each other, so it is
// rebuilt at most once every ListDelayMs, and at once when the engineer hovers over
// the mark.
#include <QObject>
#include <QTimer>

class DriveSession;
class QLabel;

class EepromStateView : public QObject {
public:
    static constexpr int ListDelayMs = 100;

    EepromStateView(QLabel &label, const DriveSession &session, QObject *parent);

    // The state or the image it is shown against has changed.
    void changed();
    // The change journal went on or off, or its records began or ended waiting.
    void journalChanged();
    // The texts are to be shown in another language.
    void retranslate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintList();

    QLabel &label_;
    const DriveSession &session_;
    QTimer listTimer_;
    bool markShown_ = false;
    bool listStale_ = false;
};
