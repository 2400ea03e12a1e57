#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QRadioButton;
class QWidget;

// Small pieces the spam settings dialogs share.
namespace DialogParts {

// The large blue title with a shadow.
QLabel *titleLabel(const QString &text, const QString &name = QStringLiteral("lblTitle"));
// A label that wraps.
QLabel *note(const QString &text);
// A radio button showing mark picture `picture` beside its caption.
QRadioButton *markButton(const QString &name, const QString &caption, int picture);
QComboBox *comboList(const QString &name, const QStringList &items);

} // namespace DialogParts
