#include "app/Gauge.h"

#include <QPainter>

Gauge::Gauge(QWidget *parent) : QProgressBar(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    text_.setTextFormat(Qt::PlainText);
    frame_.setSingleShot(true);
    frame_.setInterval(FrameMs);
    // Turning updates back on schedules the ordinary deferred update.
    connect(&frame_, &QTimer::timeout, this, [this] { setUpdatesEnabled(true); });
}

void Gauge::setValue(int value)
{
    if (value == this->value())
        return;
    // QProgressBar::setValue skips its repaint while updates are off. They stay off
    // until the frame is over, so the values set meanwhile are painted once.
    setUpdatesEnabled(false);
    QProgressBar::setValue(value);
    if (!frame_.isActive())
        frame_.start();
}

void Gauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect frame = rect();
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    const QPalette &colours = palette();

    // The part of the inside the bar covers; none before the first value.
    const qint64 span = qint64(maximum()) - minimum();
    const qint64 done = qBound<qint64>(0, qint64(value()) - minimum(), span);
    const int covered = span > 0 ? int(done * inside.width() / span) : 0;
    const QRect bar(inside.left(), inside.top(), covered, inside.height());

    painter.fillRect(inside, colours.base());
    painter.fillRect(bar, colours.highlight());
    painter.setPen(colours.mid().color());
    painter.drawRect(frame.adjusted(0, 0, -1, -1));

    if (!isTextVisible())
        return;
    const QString shown = text();
    if (shown != shown_) {
        shown_ = shown;
        text_.setText(shown);
    }
    painter.setFont(font());
    const QSizeF size = text_.size();
    const QPointF at(frame.left() + (frame.width() - size.width()) / 2, frame.top() + (frame.height() - size.height()) / 2);
    painter.setPen(colours.text().color());
    painter.drawStaticText(at, text_);
    if (covered > 0) {
        painter.setClipRect(bar);
        painter.setPen(colours.highlightedText().color());
        painter.drawStaticText(at, text_);
    }
}
