/*
 * A chart view that turns drags and wheel turns inside the plot area into zoom, reset and pan on
 * its chart. A press records the button and start point. Each move updates m_last and either
 * scrolls live or shows the rubber band. The release clears the button and applies the final
 * action. One button is tracked at a time, and events not handled here go to QChartView.
 */
#include "NavigableChartView.h"

#include "ChartGesture.h"

#include <QChart>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>

#include <utility>

using ChartGesture::Action;

NavigableChartView::NavigableChartView(QChart *chart, QWidget *parent)
    : QChartView(chart, parent), m_band(new QRubberBand(QRubberBand::Rectangle, viewport()))
{
    // QChartView's own rubber band is turned off so it does not act on the same drags; m_band is
    // placed by hand instead.
    setRubberBand(QChartView::NoRubberBand);
    m_band->hide();
}

void NavigableChartView::mousePressEvent(QMouseEvent *event)
{
    const Qt::MouseButton button = event->button();
    // A drag starts inside the plot; a press elsewhere (the legend, the
    // axes) is the chart's own.
    if ((button != Qt::LeftButton && button != Qt::RightButton) || m_button != Qt::NoButton ||
        !chart()->plotArea().contains(event->position())) {
        QChartView::mousePressEvent(event);
        return;
    }
    m_button = button;
    m_from = m_last = event->position();
    if (button == Qt::RightButton)
        viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void NavigableChartView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (m_button == Qt::RightButton) {
        // The graph follows the pointer: the visible part moves the other way.
        const QPointF step = at - m_last;
        // Chart y grows upward while pointer y grows downward, so only x is negated.
        chart()->scroll(-step.x(), step.y());
        m_last = at;
        event->accept();
        return;
    }
    if (m_button == Qt::LeftButton) {
        m_last = at;
        // The band shows only while the drag would zoom, so a small or up-left drag shows none.
        if (ChartGesture::forDrag(Qt::LeftButton, m_from, at) == Action::Zoom) {
            m_band->setGeometry(ChartGesture::zoomRect(m_from, at, chart()->plotArea()).toRect());
            m_band->show();
        } else {
            m_band->hide();
        }
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void NavigableChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != m_button || m_button == Qt::NoButton) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    // m_button is cleared before the action, so the next press can start a new gesture.
    const Qt::MouseButton button = std::exchange(m_button, Qt::NoButton);
    m_band->hide();
    viewport()->unsetCursor();
    const QPointF to = event->position();
    switch (ChartGesture::forDrag(button, m_from, to)) {
    case Action::Zoom:
        chart()->zoomIn(ChartGesture::zoomRect(m_from, to, chart()->plotArea()));
        break;
    case Action::Reset:
        chart()->zoomReset();
        break;
    case Action::Pan:
        // Only the stretch since the last move is scrolled, because earlier moves were already
        // scrolled live.
        chart()->scroll(-(to.x() - m_last.x()), to.y() - m_last.y());
        break;
    case Action::None:
        break;
    }
    event->accept();
}

void NavigableChartView::wheelEvent(QWheelEvent *event)
{
    const QRectF plot = chart()->plotArea();
    const int delta = event->angleDelta().y();
    // A horizontal-only wheel turn or a turn outside the plot is left to QChartView.
    if (delta == 0 || !plot.contains(event->position())) {
        QChartView::wheelEvent(event);
        return;
    }
    chart()->zoomIn(ChartGesture::wheelRect(plot, event->position(), delta));
    event->accept();
}
