#pragma once

#include <QDialog>

class Messages;
class QComboBox;

// The sensitivity of the non-English test. OK writes only the "Range" value
// of the options file, at once: the other options may hold edits that the
// settings dialog's Cancel is still to discard.
class TfrmAscii : public QDialog
{
    Q_OBJECT
public:
    TfrmAscii(const QString &optionsFile, Messages &messages, QWidget *parent = nullptr);

    int range() const;

public Q_SLOTS:
    void btOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void readSettings();
    bool saveSettings();

    QString m_file;
    Messages &m_messages;
    QComboBox *cbRange;
};
