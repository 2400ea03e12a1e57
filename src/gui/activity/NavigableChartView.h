#pragma once

#include <QChartView>

class QRubberBand;

// A chart view that zooms, resets and pans with the mouse as ChartGesture
// decides: the rubber band shows while a left drag would zoom, a right drag
// moves the graph as the pointer goes, and the wheel zooms around the
// pointer.
class NavigableChartView : public QChartView
{
    Q_OBJECT
public:
    explicit NavigableChartView(QChart *chart, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QRubberBand *m_band;
    Qt::MouseButton m_button = Qt::NoButton;
    QPointF m_from;
    QPointF m_last;
};
