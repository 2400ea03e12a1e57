#pragma once

#include "mailbox/MessageViewUi.h"

class QWidget;

// Shows the message views' text in a TfrmViewHeader, modally, and destroys
// it when it closes. The window belongs to the open modal dialog, else to
// the parent given.
class ViewHeaderUi : public MessageViewUi
{
public:
    explicit ViewHeaderUi(QWidget *parent) : m_parent(parent) {}
    void showMessageView(Mode mode, const QStringList &lines) override;

private:
    QWidget *m_parent;
};
