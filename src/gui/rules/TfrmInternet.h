#pragma once

#include <QDialog>

class QTreeWidget;

// The country picker: two-letter Internet suffixes with their countries.
class TfrmInternet : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInternet(QWidget *parent = nullptr);

    // After OK: "." and the code as listed ("." + "UK"), and the country.
    QString suffix() const { return m_suffix; }
    QString countryName() const { return m_name; }

public Q_SLOTS:
    void btOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    QTreeWidget *Box;
    QString m_suffix;
    QString m_name;
};
