#pragma once
// A round indicator: a filled circle with a black outline.
#include <QColor>
#include <QWidget>

// An alarm lamp: pure red while the condition is active, dark green while it is not.
inline const QColor AlarmLampOn(255, 0, 0);
inline const QColor AlarmLampOff(0, 128, 0);

class Shape : public QWidget {
    Q_OBJECT
public:
    explicit Shape(QWidget *parent = nullptr) : QWidget(parent) {}

    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor &color)
    {
        if (color == fill_)
            return;
        fill_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_ = Qt::white;
};
