#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The text window of the message views: the headers of selected messages,
// the body of one message, or the reasons for a mark. Plain text only, so
// nothing a message contains is loaded or run.
class TfrmViewHeader : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmViewHeader(QWidget *parent = nullptr);

    bool headersMode() const { return m_headersMode; }
    bool reasonsMode() const { return m_reasonsMode; }
    void setHeadersMode(bool on);
    void setReasonsMode(bool on);
    void setLines(const QStringList &lines);

    QLabel *lblTitle;
    QPlainTextEdit *Memo1;
    QPushButton *btOK;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateTitle();

    bool m_headersMode = false;
    bool m_reasonsMode = false;
};
