#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

// The import box: a pasted or typed list, one entry per line.
class TfrmImportSpam : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImportSpam(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // The box's lines; after OK, with adjacent repeats removed.
    QStringList lines() const;

public Q_SLOTS:
    void btOKClick();

private:
    QLabel *lblTitle;
    QPlainTextEdit *Memo1;
};
