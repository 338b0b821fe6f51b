#pragma once
// The progress gauge: a flat bar that prints its percentage in the middle, the text
// in the highlight's text colour where the bar covers it.
//
// QProgressBar repaints itself at once on every value change whose text changes:
// it paints and pushes the window to the screen inside setValue, and through the
// style that repaint also redraws the group box and page beneath it. A download
// moves the gauge after every acknowledged write, so that repaint would cost more
// than the whole Modbus transaction; on a fast line a download moves it hundreds
// of times a second. This gauge paints a new value at most once per screen frame,
// in the ordinary deferred paint pass, paints every pixel of its rectangle itself
// (nothing beneath is redrawn) and lays its text out once per value.
#include <QProgressBar>
#include <QStaticText>
#include <QTimer>

class Gauge : public QProgressBar {
public:
    explicit Gauge(QWidget *parent = nullptr);

    // Hides QProgressBar::setValue, which is not virtual: set the value through a
    // Gauge pointer to keep the repaint out of the caller's time.
    void setValue(int value);

    static constexpr int FrameMs = 16;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer frame_; // running while new values wait to be painted
    QString shown_;
    QStaticText text_;
};
