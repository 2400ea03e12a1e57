#pragma once

#include "classify/RuleForms.h"

#include <QDialog>

class Messages;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

// The white-list rule editor: an address, a domain or a header line, and
// the picture the accepted messages show.
class TfrmAlwaysAccept : public QDialog
{
    Q_OBJECT
public:
    TfrmAlwaysAccept(Messages &messages, QWidget *parent = nullptr);

    RuleForms::ExceptRule rule() const;
    void setRule(const RuleForms::ExceptRule &rule);
    // The chosen picture, 3 to 14.
    int picture() const;

public Q_SLOTS:
    void btOKClick();
    void EsLabel1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillUpGrid();

    Messages &m_messages;
    QRadioButton *rbEmail;
    QRadioButton *rbDomain;
    QRadioButton *rbSubject;
    QLineEdit *edEmail;
    QLabel *lblEmailHint;
    QLineEdit *edDomain;
    QLabel *lblDomainHint;
    QComboBox *cbLine;
    QComboBox *cbWhat;
    QLineEdit *edSubject;
    QCheckBox *cbCase;
    QTableWidget *gridPictures;
    int m_picture = 3;
};
