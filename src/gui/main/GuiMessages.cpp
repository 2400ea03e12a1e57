/*
 * Implements the Messages interface with Qt's static message, file and input dialogs. Each one
 * opens over the widget that boxParent() picks at the moment of the call.
 */
#include "GuiMessages.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

QWidget *GuiMessages::boxParent() const
{
    for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (w && w->isVisible())
            return w;
    // A null parent makes Qt show the box as its own top-level window.
    return (m_parent && m_parent->isVisible()) ? m_parent.data() : nullptr;
}

void GuiMessages::error(const QString &text)
{
    QMessageBox::critical(boxParent(), QStringLiteral("Error"), text);
}

void GuiMessages::warning(const QString &text)
{
    QMessageBox::warning(boxParent(), QStringLiteral("Warning"), text);
}

void GuiMessages::information(const QString &text)
{
    QMessageBox::information(boxParent(), QStringLiteral("Information"), text);
}

bool GuiMessages::confirm(const QString &text)
{
    // Yes is the default button; any other outcome, including No or dismissing the box, reads as
    // false.
    return QMessageBox::question(boxParent(), QStringLiteral("Confirm"), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void GuiMessages::unexpectedError(const QString &text)
{
    QMessageBox::critical(boxParent(), QStringLiteral("Error"), text);
}

QString GuiMessages::chooseFile(const FileChoice &choice)
{
    // A folder choice takes precedence over save and ignores the filter; a cancelled dialog gives
    // an empty string.
    if (choice.folderOnly)
        return QFileDialog::getExistingDirectory(boxParent(), choice.title, choice.folder);
    if (choice.save)
        return QFileDialog::getSaveFileName(boxParent(), choice.title, choice.folder, choice.filter);
    return QFileDialog::getOpenFileName(boxParent(), choice.title, choice.folder, choice.filter);
}

std::optional<QString> GuiMessages::askText(const TextQuestion &question)
{
    bool ok = false;
    const QString text = QInputDialog::getText(boxParent(), question.caption, question.prompt,
                                               QLineEdit::Normal, question.text, &ok);
    // Cancel gives no value, so an accepted empty answer stays distinct from a cancelled one.
    if (!ok)
        return std::nullopt;
    return text;
}
