#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The progress window shown while the POP3 client works: server, mailbox,
// the current step, a bar when messages are counted, a small animation and
// the cancel button.
class TfrmRetrieving : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRetrieving(QWidget *parent = nullptr);

    void start(const QString &title, const QString &server, const QString &user);
    void setTitle(const QString &title);
    void setMessage(const QString &text);
    void setBar(int maximum, int position);
    void hideBar();

    QLabel *lblServer;
    QLabel *lblMailbox;
    QLabel *lblTitle;
    QLabel *lblMsg;
    QProgressBar *progbar;
    QLabel *anMail;
    QPushButton *btCancel;

Q_SIGNALS:
    void cancelRequested();

protected:
    void hideEvent(QHideEvent *event) override;
    void reject() override;

private:
    void drawFrame();

    QTimer *m_animation;
    int m_frame = 0;
};
