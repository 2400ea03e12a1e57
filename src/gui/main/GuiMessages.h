#pragma once

#include "core/Messages.h"

#include <QPointer>
#include <QWidget>

// The window program's boxes: Qt message boxes and file dialogs, each
// parented to the window the user works in, so that it opens above it.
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

    // The modal dialog that is open (a "stay on top" dialog would otherwise
    // cover a box parented elsewhere, and the program would look frozen),
    // else the active window, else the main window when it is shown. A
    // hidden parent would centre the box on nothing: boxes of a program
    // hidden in the tray stand on their own.
    QWidget *boxParent() const;

private:
    QPointer<QWidget> m_parent;
};
