#pragma once
// The progress gauge: a flat bar that prints its percentage in the middle, the text
// in the highlight's text colour where the bar covers it.
//
// QProgressBar repaints itself at once on every value change whose text changes,
// and through the style that repaint also redraws the group box and page beneath
// it. A download moves the gauge after every acknowledged write, so that repaint
// would cost more than the whole Modbus transaction. This gauge paints every pixel
// of its rectangle itself (nothing beneath is redrawn) and lays its text out once
// per value.
#include <QProgressBar>
#include <QStaticText>

class Gauge : public QProgressBar {
public:
    explicit Gauge(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString shown_;
    QStaticText text_;
};
