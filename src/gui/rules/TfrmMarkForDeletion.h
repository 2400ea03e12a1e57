#pragma once

#include "classify/RuleMaker.h"

#include <QDialog>

class QCheckBox;
class QTableWidget;

// "Mark e-mail for deletion": the selected messages' subjects, senders and
// real names, editable, to be turned into delete rules. Row 0 of the table
// holds the headings, so it offers at most 249 messages.
class TfrmMarkForDeletion : public QDialog
{
    Q_OBJECT
public:
    static constexpr int TableRows = 250;

    explicit TfrmMarkForDeletion(const QList<RuleMaker::DeletionRow> &offered, QWidget *parent = nullptr);

    // The table's rows 1 to 249 as edited (empty rows included: a row whose
    // subject is empty gives no rule) and the three choices.
    QList<RuleMaker::DeletionRow> rows() const;
    RuleMaker::DeletionChoice choice() const;

private:
    QTableWidget *m_grid;
    QCheckBox *cbSubject;
    QCheckBox *cbFrom;
    QCheckBox *cbNames;
};
