#include "WindowPlacement.h"

#include "settings/SettingsKeys.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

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
    bool reachable = false;
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        const QRect visible = screen->availableGeometry().intersected(r);
        if (visible.width() >= 50 && visible.height() >= 30)
            reachable = true;
    }
    if (!reachable && !screens.isEmpty()) {
        r.moveTopLeft(QPoint(Keys::FormLeft.defaultValue.toInt(), Keys::FormTop.defaultValue.toInt()));
        r.setSize(r.size().boundedTo(screens.first()->availableGeometry().size()));
    }
    window.move(r.topLeft());
    window.resize(r.size());
}

} // namespace WindowPlacement
