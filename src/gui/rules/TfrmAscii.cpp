/*
 * Edits one option, Range in the Ascii section of the options file, through a four-entry list
 * whose index is the stored number. The value is read at construction and again on every show, so
 * the dialog reflects the file as it is then. OK loads the whole file, changes only that key and
 * writes the file back before accepting.
 */
#include "TfrmAscii.h"

#include "DialogParts.h"

#include "classify/IniFile.h"
#include "core/Messages.h"
#include <QLabel>

#include <QApplication>
#include <QComboBox>
#include <QVBoxLayout>

namespace {
const QString Section = QStringLiteral("Ascii");
const QString Key = QStringLiteral("Range");
} // namespace

TfrmAscii::TfrmAscii(const QString &optionsFile, Messages &messages, QWidget *parent)
    : QDialog(parent), m_file(optionsFile), m_messages(messages)
{
    setObjectName(QStringLiteral("TfrmAscii"));
    setWindowTitle(QStringLiteral("Non-English Language Sensitivity"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DialogParts::titleLabel(QStringLiteral("Non-English Language Sensitivity")));
    layout->addWidget(
        DialogParts::note(QStringLiteral("Standard printable ASCII values for the English language character "
                                         "set are from decimal 32 to 128.  If you "
                                         "receive legitimate messages that contain accented characters "
                                         "adjust the selection below to avoid marking "
                                         "good e-mail messages as spam.")));
    // Entry index is the stored value: 0 is the most restrictive, 3 the least.
    cbRange = DialogParts::comboList(
        QStringLiteral("cbRange"),
        {QStringLiteral("Only one character is Non-English (most restrictive)"),
         QStringLiteral("One third (33%) or more of the characters are Non-English"),
         QStringLiteral("One half (50%) or more of the characters are Non-English"),
         QStringLiteral("Two thirds (67%) or more of the characters are Non-English")});
    layout->addWidget(cbRange);
    layout->addLayout(DialogParts::okCancelRow(this, [this] { btOKClick(); }));
    readSettings();
}

int TfrmAscii::range() const
{
    return cbRange->currentIndex();
}

void TfrmAscii::showEvent(QShowEvent *event)
{
    readSettings();
    QDialog::showEvent(event);
}

void TfrmAscii::readSettings()
{
    // The wait cursor is pushed here and popped at the end; both calls must stay paired.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    IniFile ini;
    ini.load(m_file);
    bool ok = false;
    // Worked values: a missing key gives an empty string and ok false, so entry 0; " 2 " gives 2;
    // "7" or "-1" is out of range and also gives 0.
    const int value = ini.value(Section, Key).value_or(QString()).trimmed().toInt(&ok);
    cbRange->setCurrentIndex(ok && value >= 0 && value < cbRange->count() ? value : 0);
    QApplication::restoreOverrideCursor();
}

bool TfrmAscii::saveSettings()
{
    IniFile ini;
    // The file is loaded first so that the save below rewrites every other key as it was.
    if (ini.load(m_file) == IniFile::LoadResult::CannotOpen) {
        // Writing now would replace every other option with nothing.
        m_messages.error(QStringLiteral("Cannot open file ") + m_file);
        return false;
    }
    // The combo index is written as a decimal string, the form readSettings parses back.
    ini.setValue(Section, Key, QString::number(range()));
    if (!ini.save(m_file)) {
        m_messages.error(QStringLiteral("Cannot Create ") + m_file);
        return false;
    }
    return true;
}

void TfrmAscii::btOKClick()
{
    // Both the save and the closing of the dialog run inside runGuarded; saveSettings reports its
    // own failures.
    runGuarded(m_messages, [this] {
        saveSettings();
        accept();
    });
}
