#pragma once

class MailboxAccounts;
class Messages;
class QWidget;
class RuleGridView;

// Insert and Edit of the spam settings dialog's grids: the table's editor,
// preset or filled from the current row, and the row written back on OK.
namespace RuleEditing {

// The new rule goes to row 1 of a table holding only its empty rule row,
// else to the current row, which moves down.
void insertRule(RuleGridView *grid, Messages &messages, const MailboxAccounts &accounts, QWidget *parent);
// "Error: nothing selected to edit" when the current row has no "What".
void editRule(RuleGridView *grid, Messages &messages, const MailboxAccounts &accounts, QWidget *parent);

} // namespace RuleEditing
