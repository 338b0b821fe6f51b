#pragma once
// A round indicator: a filled circle with a black outline.
#include <QColor>
#include <QWidget>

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
