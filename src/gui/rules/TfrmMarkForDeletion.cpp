/*
 * Presents the offered messages in a fixed 250-row, three-column table whose row 0 holds bold
 * headings, followed by three delete options that all start checked. Offered rows fill rows 1
 * onward in order, offers past row 249 are dropped, and the remaining rows stay blank but
 * editable. After exec, rows() returns every data row's texts and choice() the three boxes.
 */
#include "TfrmMarkForDeletion.h"

#include "DialogParts.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QCheckBox *checked(const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(true);
    return box;
}

} // namespace

TfrmMarkForDeletion::TfrmMarkForDeletion(const QList<RuleMaker::DeletionRow> &offered, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmMarkForDeletion"));
    setWindowTitle(QStringLiteral("Mark e-mail for deletion"));

    m_grid = new QTableWidget(TableRows, 3);
    m_grid->setObjectName(QStringLiteral("sgMessages"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any trigger, typing included, starts editing a cell.
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    const char *const headings[] = {"Subject", "From", "Real name"};
    for (int c = 0; c < 3; ++c) {
        auto *heading = new QTableWidgetItem(QString::fromLatin1(headings[c]));
        // Enabled only, so the headings can be neither selected nor edited.
        heading->setFlags(Qt::ItemIsEnabled);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        heading->setBackground(palette().button());
        m_grid->setItem(0, c, heading);
    }
    for (int r = 1; r < TableRows; ++r) {
        // Table row r shows offer r-1: with three offers rows 1 to 3 are filled and rows 4 to 249
        // get an empty DeletionRow.
        const RuleMaker::DeletionRow row =
            r - 1 < offered.size() ? offered.at(r - 1) : RuleMaker::DeletionRow{};
        const QString cells[] = {row.subject, row.sender, row.realName};
        for (int c = 0; c < 3; ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // The first data row starts current, not the headings.
    m_grid->setCurrentCell(1, 0);
    m_grid->setColumnWidth(0, 260);
    m_grid->setColumnWidth(1, 200);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    cbSubject =
        checked("cbSubject", QStringLiteral("Always &delete mail with these particular subject headings"));
    cbFrom = checked("cbFrom", QStringLiteral("&Always delete mail from these particular senders"));
    cbNames = checked("cbNames", QStringLiteral("&Always delete mail with these real names"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DialogParts::titleLabel(QStringLiteral("Mark these messages to delete")));
    layout->addWidget(m_grid, 1);
    layout->addWidget(cbSubject);
    layout->addWidget(cbFrom);
    layout->addWidget(cbNames);
    layout->addLayout(DialogParts::okCancelRow(this, [this] { accept(); }));
    resize(640, 420);
}

QList<RuleMaker::DeletionRow> TfrmMarkForDeletion::rows() const
{
    QList<RuleMaker::DeletionRow> out;
    const auto text = [this](int r, int c) {
        // A cell without an item reads as empty text.
        return m_grid->item(r, c) ? m_grid->item(r, c)->text() : QString();
    };
    // Starting at 1 skips the headings, so the list always has 249 entries, in table order.
    for (int r = 1; r < TableRows; ++r)
        out.append({text(r, 0), text(r, 1), text(r, 2)});
    return out;
}

RuleMaker::DeletionChoice TfrmMarkForDeletion::choice() const
{
    // In the order subject, sender, real name.
    return {cbSubject->isChecked(), cbFrom->isChecked(), cbNames->isChecked()};
}
