/*
 * Builds a popup frame holding a row of picture buttons, each made by MainButtonBar and wired to
 * hide the popup before its command runs.
 */
#include "SettingsPopup.h"

#include "MainButtonBar.h"

#include <QHBoxLayout>
#include <QToolButton>

SettingsPopup::SettingsPopup(QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("popup1"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 5, 2);
    layout->setSpacing(2);
}

void SettingsPopup::addCommand(const char *name, const QString &caption, const QString &picture,
                               std::function<void()> command)
{
    QToolButton *button = MainButtonBar::makeButton(name, caption, picture);
    connect(button, &QToolButton::clicked, this, [this, command = std::move(command)] {
        // Hiding comes first, so the popup is closed before the command opens anything of its own,
        // such as a dialog.
        hide();
        command();
    });
    layout()->addWidget(button);
}

void SettingsPopup::showBelow(const QWidget *anchor)
{
    adjustSize();
    move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
}
