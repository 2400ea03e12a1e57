#pragma once

#include <QPointF>
#include <QRectF>
#include <Qt>

// What the mouse means over a zoomable chart, as the window's hints tell the
// user: a left drag from upper left to lower right zooms into its rectangle,
// a left drag from lower right to upper left shows the whole chart again, a
// right drag moves the graph, and the wheel zooms around the pointer.
namespace ChartGesture {

enum class Action { None, Zoom, Reset, Pan };

// A drag shorter than this on an axis has no extent on it: a click that
// moved a little is not a gesture, and a rectangle this flat is no zoom.
constexpr qreal MinimumDrag = 5;
// One notch of a wheel (120 eighths of a degree) zooms by this factor.
constexpr qreal WheelFactor = 1.25;

// The action of a button held from one point to another. A right drag pans
// however it moves; a left drag zooms only down and to the right, resets
// only up and to the left, and does nothing in the other two directions.
Action forDrag(Qt::MouseButton button, const QPointF &from, const QPointF &to);

// The rectangle a zoom drag picks, clipped to the plot area.
QRectF zoomRect(const QPointF &from, const QPointF &to, const QRectF &plotArea);

// The part of the plot area a wheel turn shows next: smaller for a turn away
// from the user (zoom in), larger towards the user (zoom out), with the point
// under the pointer staying where it is.
QRectF wheelRect(const QRectF &plotArea, const QPointF &pointer, int angleDelta);

} // namespace ChartGesture
