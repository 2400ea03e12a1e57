#pragma once

#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

// The controls of the general settings pages, named as the help and the
// tests find them.
namespace GeneralParts {

QString numbered(const char *name, int n);
QLabel *label(const QString &text, bool wrap = false);
void name(QWidget *widget, const char *objectName, int helpContext = 0);

template <typename W> W *named(W *widget, const char *objectName, int helpContext = 0)
{
    name(widget, objectName, helpContext);
    return widget;
}

QCheckBox *checkBox(const char *objectName, const QString &caption, int helpContext = 0);
QRadioButton *radio(const char *objectName, const QString &caption, int helpContext = 0);
QPushButton *button(const char *objectName, const QString &caption, int helpContext = 0);
QToolButton *browseButton(const char *objectName, const QString &hint);

} // namespace GeneralParts
