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
    rbBetween->setChecked(true);
    connect(dtStart, &QDateEdit::editingFinished, this, &TfrmSelectDateRange::dtStartExit);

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

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        computeStartEnd();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    choiceClicked();
}

void TfrmSelectDateRange::setRange(const QDateTime &start, const QDateTime &end)
{
    m_start = start;
    m_end = end;
    dtStart->setDate(start.date());
    dtEnd->setDate(end.date());
}

void TfrmSelectDateRange::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    choiceClicked();
}

void TfrmSelectDateRange::choiceClicked()
{
    dtStart->setEnabled(rbBetween->isChecked());
    dtEnd->setEnabled(rbBetween->isChecked());
    edMonths->setEnabled(rbMonths->isChecked());
    edDays->setEnabled(rbDays->isChecked());
    computeStartEnd();
}

void TfrmSelectDateRange::dtStartExit()
{
    if (dtStart->date() > dtEnd->date())
        dtEnd->setDate(dtStart->date());
}

void TfrmSelectDateRange::computeStartEnd(const QDate &today)
{
    const QTime midnight(0, 0);
    if (rbBetween->isChecked()) {
        dtStartExit();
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
