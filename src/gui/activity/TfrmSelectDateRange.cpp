/*
 * Lets the user pick a range as two dates, or as the previous so many months or days, and turns
 * the choice into start and end times at midnight. The radio buttons enable only the fields of
 * their own choice. Every date change rechecks the range and, while "between" has its start after
 * its end, shows a red reason and turns OK off. OK recomputes start and end from today and accepts
 * only a valid range; start() and end() then hold the result.
 */
#include "TfrmSelectDateRange.h"

#include "activity/ActivityStats.h"
#include "core/DateText.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmSelectDateRange::TfrmSelectDateRange(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectDateRange"));
    setWindowTitle(QStringLiteral("Select Date Range"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Select a date range"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    // Each choice button reruns choiceClicked, which updates which fields are on, the range check
    // and the stored start and end.
    const auto radio = [this](const char *name, const QString &text) {
        auto *b = new QRadioButton(text, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QRadioButton::clicked, this, &TfrmSelectDateRange::choiceClicked);
        return b;
    };
    const auto dateEdit = [this](const char *name) {
        auto *e = new QDateEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setCalendarPopup(true);
        e->setDisplayFormat(DateText::shortDateFormat());
        return e;
    };
    // Counts start at 1, so the shortest range is one month or one day back; months stop at 12 and
    // days at 365.
    const auto spin = [this](const char *name, int max) {
        auto *s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(1, max);
        s->setValue(1);
        return s;
    };
    rbBetween = radio("rbBetween", QStringLiteral("between"));
    rbMonths = radio("rbMonths", QStringLiteral("during the previous"));
    rbDays = radio("rbDays", QStringLiteral("during the previous"));
    dtStart = dateEdit("dtStart");
    dtEnd = dateEdit("dtEnd");
    edMonths = spin("edMonths", 12);
    edDays = spin("edDays", 365);
    // "between" is the choice checked when the dialog is first built.
    rbBetween->setChecked(true);
    // The range is checked as the dates change, so the reason OK is off
    // shows while the user still has the dates in view.
    connect(dtStart, &QDateEdit::dateChanged, this, &TfrmSelectDateRange::dtStartExit);
    // Both dates share one check, so mending either one clears the error.
    connect(dtEnd, &QDateEdit::dateChanged, this, &TfrmSelectDateRange::dtStartExit);

    auto *grid = new QGridLayout;
    grid->addWidget(rbBetween, 0, 0);
    grid->addWidget(dtStart, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("and")), 0, 2);
    grid->addWidget(dtEnd, 0, 3);
    grid->addWidget(rbMonths, 1, 0);
    grid->addWidget(edMonths, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("months")), 1, 2);
    grid->addWidget(rbDays, 2, 0);
    grid->addWidget(edDays, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("days")), 2, 2);
    layout->addLayout(grid);
    lblRangeError = new QLabel(this);
    lblRangeError->setObjectName(QStringLiteral("lblRangeError"));
    lblRangeError->setStyleSheet(QStringLiteral("color: red"));
    lblRangeError->setWordWrap(true);
    lblRangeError->hide();
    layout->addWidget(lblRangeError);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    btOK = buttons->button(QDialogButtonBox::Ok);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    // The check is repeated here before accepting, and start and end are then computed from
    // today's date at the moment OK is pressed.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!rangeIsValid())
            return;
        computeStartEnd();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Sets the fields' enabled states and the first start and end.
    choiceClicked();
}

void TfrmSelectDateRange::setRange(const QDateTime &start, const QDateTime &end)
{
    // Setting the dates fires dateChanged, so the range check runs here too. The stored times last
    // only until the next choiceClicked, which runs at each show and rewrites them from the fields
    // at midnight.
    m_start = start;
    m_end = end;
    dtStart->setDate(start.date());
    dtEnd->setDate(end.date());
}

void TfrmSelectDateRange::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // On every opening, the fields' states, the check and start and end are brought in line with
    // the choice kept from the last opening.
    choiceClicked();
}

void TfrmSelectDateRange::choiceClicked()
{
    dtStart->setEnabled(rbBetween->isChecked());
    dtEnd->setEnabled(rbBetween->isChecked());
    edMonths->setEnabled(rbMonths->isChecked());
    edDays->setEnabled(rbDays->isChecked());
    dtStartExit();
    computeStartEnd();
}

bool TfrmSelectDateRange::rangeIsValid() const
{
    // Only "between" can be invalid, and equal start and end dates pass.
    return !rbBetween->isChecked() || dtStart->date() <= dtEnd->date();
}

void TfrmSelectDateRange::dtStartExit()
{
    // A start after the end is refused, not turned into some other range
    // behind the user's back: the dates stay as typed until one is mended.
    const bool valid = rangeIsValid();
    // The message is rewritten only while the range is invalid; a valid range just hides the
    // label.
    if (!valid) {
        const QString format = DateText::shortDateFormat();
        lblRangeError->setText(
            QStringLiteral("The start date (%1) is after the end date (%2). Choose a start "
                           "date on or before the end date.")
                .arg(QLocale().toString(dtStart->date(), format), QLocale().toString(dtEnd->date(), format)));
    }
    lblRangeError->setVisible(!valid);
    btOK->setEnabled(valid);
}

// Example for "between" with the 3rd and the 10th of a month: start is 00:00 on the 3rd and end is
// 00:00 on the 10th. The other two choices count back from today through ActivityStats and end at
// today's midnight.
void TfrmSelectDateRange::computeStartEnd(const QDate &today)
{
    const QTime midnight(0, 0);
    if (rbBetween->isChecked()) {
        m_start = QDateTime(dtStart->date(), midnight);
        m_end = QDateTime(dtEnd->date(), midnight);
    } else if (rbMonths->isChecked()) {
        m_start = QDateTime(ActivityStats::monthsBack(today, edMonths->value()), midnight);
        m_end = QDateTime(today, midnight);
    } else {
        m_start = QDateTime(ActivityStats::daysBack(today, edDays->value()), midnight);
        m_end = QDateTime(today, midnight);
    }
}
