#include "AutostartCheckBox.h"

#include "settings/AutostartEntry.h"

#include <QCoreApplication>

namespace {

// The entry starts the program that runs now: the installed one for a
// packaged Vexilo, the built one for a build tree.
AutostartEntry entry()
{
    return AutostartEntry(QCoreApplication::applicationFilePath());
}

} // namespace

AutostartCheckBox::AutostartCheckBox(QWidget *parent)
    : QCheckBox(QStringLiteral("Start Vexilo when I log in"), parent)
{
    setObjectName(QStringLiteral("cbAutostart"));
}

void AutostartCheckBox::load()
{
    m_loaded = entry().isEnabled();
    setChecked(m_loaded);
}

QString AutostartCheckBox::apply()
{
    if (isChecked() == m_loaded)
        return QString();
    QString error;
    if (!entry().setEnabled(isChecked(), &error))
        return error;
    m_loaded = isChecked();
    return QString();
}
