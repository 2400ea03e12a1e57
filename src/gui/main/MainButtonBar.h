#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QToolButton;

// The main window's row of picture buttons: check, settings and exit, the
// five message buttons that show only while messages are listed, and the
// slogan that stands in their place otherwise. It knows the buttons' faces
// and captions; the window connects their commands.
class MainButtonBar : public QWidget
{
    Q_OBJECT
public:
    explicit MainButtonBar(QWidget *parent = nullptr);

    // A picture button with its caption under the picture.
    static QToolButton *makeButton(const char *name, const QString &caption, const QString &picture);
    static QIcon picture(const QString &name);

    QToolButton *checkButton() const { return m_btList; }
    QToolButton *optionsButton() const { return m_btOptions; }
    QToolButton *exitButton() const { return m_btExit; }
    // btMark, btDelete, btRemark, btResetAll, btLaunch, in that order.
    const QList<QToolButton *> &messageButtons() const { return m_messageButtons; }

    void disableAll();
    // The message buttons show only when the list has rows.
    void enableAll(bool listHasRows);
    // Exit turns into Cancel while a check or deletion runs.
    void setExitFace(bool busy, const QString &idleCaption);
    // The check button's face: rows listed or an empty list.
    void setCheckFace(bool listHasRows);

private:
    QToolButton *m_btList;
    QToolButton *m_btOptions;
    QToolButton *m_btExit;
    QList<QToolButton *> m_messageButtons;
    QLabel *m_lblAd;
};
