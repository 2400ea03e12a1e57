/*
 * Pure geometry for the chart mouse gestures: it classifies drags and computes the rectangles a
 * zoom drag or a wheel turn hands to the chart. It keeps no state, so NavigableChartView calls it
 * on each move and release.
 */
#include "ChartGesture.h"

#include <QtMath>

namespace ChartGesture {

Action forDrag(Qt::MouseButton button, const QPointF &from, const QPointF &to)
{
    const qreal dx = to.x() - from.x();
    const qreal dy = to.y() - from.y();
    const bool moved = qAbs(dx) >= MinimumDrag || qAbs(dy) >= MinimumDrag;
    if (button == Qt::RightButton)
        return moved ? Action::Pan : Action::None;
    if (button != Qt::LeftButton || !moved)
        return Action::None;
    // Both axes must move at least MinimumDrag down and right, so a drag of (20, 3) does nothing.
    if (dx >= MinimumDrag && dy >= MinimumDrag)
        return Action::Zoom;
    if (dx < 0 && dy < 0)
        return Action::Reset;
    return Action::None;
}

QRectF zoomRect(const QPointF &from, const QPointF &to, const QRectF &plotArea)
{
    return QRectF(from, to).normalized().intersected(plotArea);
}

QRectF wheelRect(const QRectF &plotArea, const QPointF &pointer, int angleDelta)
{
    // Example: one notch away (delta 120) gives factor 1.25, so the rectangle is 80% of the plot's
    // size and scaled about the clamped pointer. A delta of −120 gives 125%.
    const qreal factor = qPow(WheelFactor, angleDelta / 120.0);
    const QPointF p(qBound(plotArea.left(), pointer.x(), plotArea.right()),
                    qBound(plotArea.top(), pointer.y(), plotArea.bottom()));
    return QRectF(p.x() - (p.x() - plotArea.left()) / factor, p.y() - (p.y() - plotArea.top()) / factor,
                  plotArea.width() / factor, plotArea.height() / factor);
}

} // namespace ChartGesture
