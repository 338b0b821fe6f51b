/*
 * Paints an ellipse that fills the widget, using its current colour.
 */
#include "app/Shape.h"

#include <QPainter>

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill_);
    // Insetting by half the pen width keeps the outline unclipped: width 20 spans 0.5 to 19.5.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
