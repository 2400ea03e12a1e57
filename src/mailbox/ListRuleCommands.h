#pragma once

#include "classify/RuleMaker.h"

#include <QList>

#include <functional>
#include <optional>

class Learner;
class MessageList;
class Messages;
class SpamSettings;

// The message list's four commands that turn selected messages into rules
// without opening the spam settings: the senders onto the white list, their
// domains or country endings onto the sender table, and the mark-for-deletion
// dialog. Each adds its rows, saves the rule tables and options, and marks
// the whole list again so the new rules show at once.
class ListRuleCommands
{
public:
    struct Parts
    {
        const MessageList &list;
        SpamSettings &settings;
        Messages &messages;
        // The message for an empty selection.
        std::function<void()> nothingSelected;
        // Marks every listed message again ("&Auto mark msgs").
        std::function<void()> remarkAll;
        // Learns the messages put on the white list as wanted; none: nothing is learned.
        Learner *learner = nullptr;
    };

    // The user's answer in the mark-for-deletion dialog: the rows as edited
    // and the three choices; nullopt is Cancel.
    struct DeletionAnswer
    {
        QList<RuleMaker::DeletionRow> rows;
        RuleMaker::DeletionChoice choice;
    };
    using DeletionDialog =
        std::function<std::optional<DeletionAnswer>(const QList<RuleMaker::DeletionRow> &offered)>;

    explicit ListRuleCommands(const Parts &parts) : m_p(parts) {}

    // Each takes the selected rows (any order) of the list.
    void AddtoExceptions1Click(const QList<int> &selected);
    void Addselectedsendersdomaintospamlist1Click(const QList<int> &selected);
    // Warns of the senders whose domain has no country code to add.
    void Addcountrytospamlist1Click(const QList<int> &selected);
    // The dialog's OK adds and saves; the list is marked again after OK and
    // Cancel alike.
    void AddtoSPAMlist1Click(const QList<int> &selected, const DeletionDialog &dialog);

private:
    // The rows in list order that exist; empty after the no-selection message.
    QList<int> rowsInListOrder(const QList<int> &selected) const;
    QStringList senders(const QList<int> &rows) const;
    void saveAndRemark();
    void save();

    Parts m_p;
};
