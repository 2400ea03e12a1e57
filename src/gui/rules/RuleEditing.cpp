/*
 * Runs the rule editor that matches the grid table's kind. insertRule opens it with an empty or
 * preset rule and, only on OK, asks RuleGridOps for the row and writes the rule there; editRule
 * fills the editor from the current row through the RuleForms read functions and writes back to
 * that same row on OK. Cancel leaves the table untouched. Rows are table rows, counted from 1.
 */
#include "RuleEditing.h"

#include "RuleGridView.h"
#include "TfrmAlwaysAccept.h"
#include "TfrmHeaders.h"
#include "TfrmOptionsFROM.h"
#include "TfrmOptionsSubject.h"
#include "classify/RuleForms.h"
#include "classify/RuleGridOps.h"
#include "core/Messages.h"

using namespace RuleForms;

namespace RuleEditing {

void insertRule(RuleGridView *grid, Messages &messages, const MailboxAccounts &accounts, QWidget *parent)
{
    TRuleTable &table = grid->table();
    // row stays 0 when the editor is cancelled, which skips the cursor move at the end.
    int row = 0;
    switch (table.kind()) {
    case TRuleTable::Subject: {
        TfrmOptionsSubject editor(messages, parent);
        editor.setRule(SubjectRule{});
        if (editor.exec() == QDialog::Accepted) {
            row = RuleGridOps::rowForNewRule(table, grid->currentRule());
            writeSubject(table, row, editor.rule());
        }
        break;
    }
    case TRuleTable::From: {
        TfrmOptionsFROM editor(messages, parent);
        editor.setRule(SenderRule{});
        // The country button is offered when inserting; editRule hides it for From and Header
        // rules.
        editor.setCountryButtonVisible(true);
        if (editor.exec() == QDialog::Accepted) {
            row = RuleGridOps::rowForNewRule(table, grid->currentRule());
            writeSender(table, row, editor.rule());
        }
        break;
    }
    case TRuleTable::Header: {
        TfrmHeaders editor(messages, accounts, parent);
        HeaderRule preset;
        // A new header rule starts on the first suggested header name instead of an empty one.
        preset.header = headerSuggestions().first();
        editor.setRule(preset);
        editor.setCountryButtonVisible(true);
        if (editor.exec() == QDialog::Accepted) {
            row = RuleGridOps::rowForNewRule(table, grid->currentRule());
            HeaderRule rule = editor.rule();
            writeHeader(table, row, rule);
        }
        break;
    }
    case TRuleTable::Except: {
        TfrmAlwaysAccept editor(messages, parent);
        editor.setRule(ExceptRule{});
        if (editor.exec() == QDialog::Accepted) {
            row = RuleGridOps::rowForNewRule(table, grid->currentRule());
            writeExcept(table, row, editor.rule());
        }
        break;
    }
    }
    if (row > 0)
        grid->setCurrentRule(row);
}

void editRule(RuleGridView *grid, Messages &messages, const MailboxAccounts &accounts, QWidget *parent)
{
    TRuleTable &table = grid->table();
    const int row = grid->currentRule();
    // currentRule returns 0 when there is no cursor, so row < 1 also covers an empty selection;
    // the From table reports it as information, the others as an error.
    if (row < 1 || table.cell(row, 1).isEmpty()) {
        const QString text = QStringLiteral("Error: nothing selected to edit");
        if (table.kind() == TRuleTable::From)
            messages.information(text);
        else
            messages.error(text);
        return;
    }
    switch (table.kind()) {
    case TRuleTable::Subject: {
        TfrmOptionsSubject editor(messages, parent);
        // The row's cells are read over the editor's own current rule, and the result is handed
        // back with setRule before the editor opens.
        SubjectRule rule = editor.rule();
        readSubject(table, row, rule);
        editor.setRule(rule);
        // Written back to the same row only on OK.
        if (editor.exec() == QDialog::Accepted)
            writeSubject(table, row, editor.rule());
        break;
    }
    case TRuleTable::From: {
        TfrmOptionsFROM editor(messages, parent);
        editor.setCountryButtonVisible(false);
        SenderRule rule = editor.rule();
        readSender(table, row, rule);
        editor.setRule(rule);
        if (editor.exec() == QDialog::Accepted)
            writeSender(table, row, editor.rule());
        break;
    }
    case TRuleTable::Header: {
        TfrmHeaders editor(messages, accounts, parent);
        editor.setCountryButtonVisible(false);
        HeaderRule rule = editor.rule();
        readHeader(table, row, rule);
        editor.setRule(rule);
        if (editor.exec() == QDialog::Accepted) {
            rule = editor.rule();
            writeHeader(table, row, rule);
        }
        break;
    }
    case TRuleTable::Except: {
        TfrmAlwaysAccept editor(messages, parent);
        ExceptRule rule = editor.rule();
        readExcept(table, row, rule);
        editor.setRule(rule);
        if (editor.exec() == QDialog::Accepted)
            writeExcept(table, row, editor.rule());
        break;
    }
    }
}

} // namespace RuleEditing
