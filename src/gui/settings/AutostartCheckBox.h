#pragma once

#include <QCheckBox>

// "Start Vexilo when I log in" on the general settings dialog. Its state is
// the autostart entry itself: read when the dialog loads its controls,
// written or removed on OK only when the user changed the box, so an entry
// the user or the desktop edited is left alone otherwise.
class AutostartCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit AutostartCheckBox(QWidget *parent = nullptr);

    void load();
    // Empty when done; else the text of what failed.
    QString apply();

private:
    bool m_loaded = false;
};
