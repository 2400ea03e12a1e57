#include "GuiMessages.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

QWidget *GuiMessages::visibleParent() const
{
    return (m_parent && m_parent->isVisible()) ? m_parent.data() : nullptr;
}

void GuiMessages::error(const QString &text)
{
    QMessageBox::critical(visibleParent(), QStringLiteral("Error"), text);
}

void GuiMessages::warning(const QString &text)
{
    QMessageBox::warning(visibleParent(), QStringLiteral("Warning"), text);
}

void GuiMessages::information(const QString &text)
{
    QMessageBox::information(visibleParent(), QStringLiteral("Information"), text);
}

bool GuiMessages::confirm(const QString &text)
{
    return QMessageBox::question(visibleParent(), QStringLiteral("Confirm"), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void GuiMessages::unexpectedError(const QString &text)
{
    QMessageBox::critical(visibleParent(), QStringLiteral("Error"), text);
}

QString GuiMessages::chooseFile(const FileChoice &choice)
{
    if (choice.save)
        return QFileDialog::getSaveFileName(visibleParent(), choice.title, choice.folder, choice.filter);
    return QFileDialog::getOpenFileName(visibleParent(), choice.title, choice.folder, choice.filter);
}

std::optional<QString> GuiMessages::askText(const TextQuestion &question)
{
    bool ok = false;
    const QString text = QInputDialog::getText(visibleParent(), question.caption, question.prompt,
                                               QLineEdit::Normal, question.text, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}
