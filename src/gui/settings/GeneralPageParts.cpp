/*
 * Implements GeneralPage's constructor and the GeneralParts helpers that create the page controls.
 * Every typed creator goes through named, which calls name to set the object name and, when it is
 * non-zero, a helpContext dynamic property.
 */
#include "GeneralPageParts.h"

#include "GeneralPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>

GeneralPage::GeneralPage(const GeneralDialogContext &context, const char *objectName, QWidget *parent)
    : QWidget(parent), m_ctx(context)
{
    setObjectName(QString::fromLatin1(objectName));
}

namespace GeneralParts {

QString numbered(const char *name, int n)
{
    return QString::fromLatin1(name) + QString::number(n);
}

QLabel *label(const QString &text, bool wrap)
{
    auto *l = new QLabel(text);
    l->setWordWrap(wrap);
    return l;
}

void name(QWidget *widget, const char *objectName, int helpContext)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    // Zero means no help context, and then the property is not set at all.
    if (helpContext)
        widget->setProperty("helpContext", helpContext);
}

QCheckBox *checkBox(const char *objectName, const QString &caption, int helpContext)
{
    return named(new QCheckBox(caption), objectName, helpContext);
}

QRadioButton *radio(const char *objectName, const QString &caption, int helpContext)
{
    return named(new QRadioButton(caption), objectName, helpContext);
}

QPushButton *button(const char *objectName, const QString &caption, int helpContext)
{
    auto *b = named(new QPushButton(caption), objectName, helpContext);
    // Room around the caption, as the window's own buttons have.
    b->setMinimumWidth(std::max(100, b->sizeHint().width() + 16));
    return b;
}

QToolButton *browseButton(const char *objectName, const QString &hint)
{
    auto *b = named(new QToolButton, objectName);
    b->setText(QStringLiteral("..."));
    b->setToolTip(hint);
    return b;
}

} // namespace GeneralParts
