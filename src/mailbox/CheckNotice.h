#pragma once

#include <QString>

#include <optional>

// The desktop notification after a check that ran unattended while the
// window was hidden: what it says, and the mailbox a click on it shows.
struct CheckNotice
{
    QString text;
    int mailbox = 0;

    bool operator==(const CheckNotice &) const = default;

    // The account as the user knows it: the user name when it is an address,
    // else the user name at the server's host.
    static QString address(const QString &server, const QString &user);
    // "Vexilo deleted 5 spam messages from jsmith@example.net", or, when
    // they went to a folder, "Vexilo moved 5 spam messages from
    // jsmith@example.net to Junk"
    static QString deletedText(int count, const QString &address, const QString &movedTo = {});
    // "3 messages in jsmith@example.net wait for your decision"
    static QString waitingText(int count, const QString &address);

    // Nothing when the option is off, the user saw it happen (the window
    // was shown) or nothing happened.
    static std::optional<CheckNotice> deleted(bool optionOn, bool windowHidden, int count, int mailbox,
                                              const QString &server, const QString &user,
                                              const QString &movedTo = {});
    static std::optional<CheckNotice> waiting(bool optionOn, bool windowHidden, int count, int mailbox,
                                              const QString &server, const QString &user);
};
