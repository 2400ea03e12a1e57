#pragma once

#include <QPushButton>
#include <QString>

#include <functional>
#include <initializer_list>

class QBoxLayout;
class QComboBox;
class QDialog;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// Small pieces the dialogs share.
namespace DialogParts {

// Moves a window to the middle of its screen (of the screen of the window
// that opened it, when it has one), also while the main window is hidden in
// the tray. Called from a showEvent.
void centreOnScreen(QWidget *window);

// The large blue title with a shadow.
QLabel *titleLabel(const QString &text, const QString &name = QStringLiteral("lblTitle"));
// A named button that is never the default, wired to receiver's slot.
template <typename T>
QPushButton *commandButton(T *receiver, const QString &name, const QString &caption, void (T::*slot)())
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, receiver, slot);
    return b;
}
// The large bold count under a page's buttons.
QLabel *countLabel(const QString &name);
// The widgets keep their place in the layout while hidden, so an editor
// keeps its size when the rule kind shows other fields.
void keepPlaceWhenHidden(std::initializer_list<QWidget *> widgets);
// A label that wraps.
QLabel *note(const QString &text);
// A radio button showing mark picture `picture` beside its caption.
QRadioButton *markButton(const QString &name, const QString &caption, int picture);
QComboBox *comboList(const QString &name, const QStringList &items);
// "Mark message with :" and its check and question mark buttons, the check
// one chosen.
QGroupBox *markBox(QRadioButton *&check, QRadioButton *&question, const QString &checkCaption);
// A row ending in OK (btOK, runs onOk) and Cancel (btCancel, rejects the
// dialog); `leading`, when given, stands at its left.
QHBoxLayout *okCancelRow(QDialog *dialog, const std::function<void()> &onOk, QWidget *leading = nullptr,
                         bool okIsDefault = true);
// Adds to `layout` the note that only checked messages are deleted, then an
// okCancelRow led by "Block out a country" (btCountry), which it returns.
QPushButton *countryFooter(QDialog *dialog, QBoxLayout *layout, const std::function<void()> &onOk);

} // namespace DialogParts
