#include "WindowPlacement.h"

#include "settings/SettingsKeys.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace WindowPlacement {

namespace {

// Room kept for the title bar the window manager adds above the window.
constexpr int TitleBarAllowance = 32;

} // namespace

QList<SettingsStore::Entry> entries(const QWidget &window)
{
    const bool normal =
        !(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    const QRect r = normal ? QRect(window.pos(), window.size()) : window.normalGeometry();
    return {SettingsStore::integerEntry(Keys::FormTop, r.y()),
            SettingsStore::integerEntry(Keys::FormLeft, r.x()),
            SettingsStore::integerEntry(Keys::FormWidth, r.width()),
            SettingsStore::integerEntry(Keys::FormHeight, r.height())};
}

void restore(QWidget &window, const SettingsStore &store)
{
    QRect r(store.integer(Keys::FormLeft), store.integer(Keys::FormTop), store.integer(Keys::FormWidth),
            store.integer(Keys::FormHeight));
    // A screen that is gone (a second monitor unplugged) must not leave the
    // window where nobody can reach it.
    const QScreen *best = nullptr;
    int bestArea = 0;
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        const QRect visible = screen->availableGeometry().intersected(r);
        if (visible.width() >= 50 && visible.height() >= 30 &&
            visible.width() * visible.height() > bestArea) {
            best = screen;
            bestArea = visible.width() * visible.height();
        }
    }
    if (!best && !screens.isEmpty()) {
        best = screens.first();
        r.moveTopLeft(QPoint(Keys::FormLeft.defaultValue.toInt(), Keys::FormTop.defaultValue.toInt()));
    }
    if (best) {
        // A window larger than its screen (the default size on a small
        // display, or a size from a larger monitor) is made to fit, title bar
        // included, and moved in so its edges can be reached.
        const QRect available = best->availableGeometry();
        r.setSize(r.size().boundedTo(available.size() - QSize(0, TitleBarAllowance)));
        r.moveLeft(std::min(r.left(), available.right() + 1 - r.width()));
        r.moveTop(std::min(r.top(), available.bottom() + 1 - TitleBarAllowance - r.height()));
    }
    window.move(r.topLeft());
    window.resize(r.size());
}

} // namespace WindowPlacement
