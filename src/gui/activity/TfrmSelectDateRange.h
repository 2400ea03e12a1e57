#pragma once

#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// "Select Date Range": between two dates, or the previous months or days.
class TfrmSelectDateRange : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectDateRange(QWidget *parent = nullptr);

    // The range shown in the date fields when the dialog opens.
    void setRange(const QDateTime &start, const QDateTime &end);
    // Turns the checked choice into start and end, counted back from today.
    void computeStartEnd(const QDate &today = QDate::currentDate());
    // False while "between" has a start after its end: OK is off then and
    // lblRangeError says why.
    bool rangeIsValid() const;
    QDateTime start() const { return m_start; }
    QDateTime end() const { return m_end; }

    QRadioButton *rbBetween;
    QRadioButton *rbMonths;
    QRadioButton *rbDays;
    QDateEdit *dtStart;
    QDateEdit *dtEnd;
    QSpinBox *edMonths;
    QSpinBox *edDays;
    QLabel *lblRangeError;
    QPushButton *btOK;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choiceClicked();
    void dtStartExit();

    QDateTime m_start;
    QDateTime m_end;
};
