#pragma once

#include "core/Messages.h"

#include <QPointer>
#include <QWidget>

// The window program's boxes: Qt message boxes and file dialogs, centred on
// the main window when it is shown.
class GuiMessages : public Messages
{
public:
    explicit GuiMessages(QWidget *parent = nullptr) : m_parent(parent) {}

    void setParent(QWidget *parent) { m_parent = parent; }

    void error(const QString &text) override;
    void warning(const QString &text) override;
    void information(const QString &text) override;
    bool confirm(const QString &text) override;
    void unexpectedError(const QString &text) override;
    QString chooseFile(const FileChoice &choice) override;
    std::optional<QString> askText(const TextQuestion &question) override;

private:
    // A hidden parent would centre the box on nothing; boxes of a program
    // hidden in the tray stand on their own.
    QWidget *visibleParent() const;

    QPointer<QWidget> m_parent;
};
