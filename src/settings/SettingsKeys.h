#pragma once

#include <QString>

// The one table of stored values: every read and write names its key here,
// so no section or value name is spelled twice.
enum class SettingKind { Text, Integer, Flag };

struct SettingKey
{
    QString section; // empty for the values that stand in the store's root
    QString name;
    SettingKind kind;
    QString defaultValue; // as stored text: "1"/"0" for flags
};

namespace Keys {

// General options.
const SettingKey Logfile{QStringLiteral("General"), QStringLiteral("Logfile"), SettingKind::Text, {}};
const SettingKey AlarmFile{QStringLiteral("General"), QStringLiteral("AlarmFile"), SettingKind::Text, {}};
const SettingKey Automatic{QStringLiteral("General"), QStringLiteral("Automatic"), SettingKind::Flag, QStringLiteral("0")};
const SettingKey Ask{QStringLiteral("General"), QStringLiteral("Ask"), SettingKind::Flag, QStringLiteral("1")};
const SettingKey Kill{QStringLiteral("General"), QStringLiteral("Kill"), SettingKind::Flag, QStringLiteral("0")};
const SettingKey Minutes{QStringLiteral("General"), QStringLiteral("Minutes"), SettingKind::Integer, QStringLiteral("10")};
const SettingKey Mailer{QStringLiteral("General"), QStringLiteral("Mailer"), SettingKind::Text, {}};
const SettingKey Launch{QStringLiteral("General"), QStringLiteral("Launch"), SettingKind::Flag, QStringLiteral("1")};
const SettingKey Exit{QStringLiteral("General"), QStringLiteral("Exit"), SettingKind::Flag, QStringLiteral("0")};
const SettingKey Alarm{QStringLiteral("General"), QStringLiteral("Alarm"), SettingKind::Flag, QStringLiteral("1")};
const SettingKey Repeat{QStringLiteral("General"), QStringLiteral("Repeat"), SettingKind::Flag, QStringLiteral("1")};
const SettingKey RAS{QStringLiteral("General"), QStringLiteral("RAS"), SettingKind::Integer, QStringLiteral("0")};
const SettingKey Count{QStringLiteral("General"), QStringLiteral("Count"), SettingKind::Text, QStringLiteral("0")};
const SettingKey SysTray{QStringLiteral("General"), QStringLiteral("SysTray"), SettingKind::Flag, QStringLiteral("0")};
// Days a deleted message is kept in the data folder; 0 keeps none.
const SettingKey KeepDeletedDays{QStringLiteral("General"), QStringLiteral("KeepDeletedDays"), SettingKind::Integer, QStringLiteral("30")};
const SettingKey Points{QStringLiteral("General"), QStringLiteral("Points"), SettingKind::Integer, QStringLiteral("0")};
// Passwords in the desktop keyring. No default: a store that never chose is
// decided at the first save, by whether a keyring answers then.
const SettingKey UseKeyring{QStringLiteral("General"), QStringLiteral("UseKeyring"), SettingKind::Flag, {}};
const SettingKey Notify{QStringLiteral("General"), QStringLiteral("Notify"), SettingKind::Flag, QStringLiteral("1")};

// Naming rule of the activity log; exactly one is on.
const SettingKey Asis{QStringLiteral("Logfile"), QStringLiteral("Asis"), SettingKind::Flag, QStringLiteral("1")};
const SettingKey Quarter{QStringLiteral("Logfile"), QStringLiteral("Quarter"), SettingKind::Flag, QStringLiteral("0")};
const SettingKey Month{QStringLiteral("Logfile"), QStringLiteral("Month"), SettingKind::Flag, QStringLiteral("0")};

// Mailbox accounts, numbered 1 to 12.
const SettingKey Which{QStringLiteral("Server"), QStringLiteral("Which"), SettingKind::Integer, QStringLiteral("1")};
const SettingKey Version161{QStringLiteral("Server"), QStringLiteral("Version161"), SettingKind::Text, QStringLiteral("xx")};
inline SettingKey server(int n)
{
    return {QStringLiteral("Server"), QStringLiteral("Server%1").arg(n), SettingKind::Text, {}};
}
inline SettingKey mailbox(int n)
{
    return {QStringLiteral("Server"), QStringLiteral("Mailbox%1").arg(n), SettingKind::Text, {}};
}
inline SettingKey check(int n)
{
    return {QStringLiteral("Server"), QStringLiteral("Check%1").arg(n), SettingKind::Flag, QStringLiteral("1")};
}
inline SettingKey passwd(int n)
{
    return {QStringLiteral("Server"), QStringLiteral("Passwd%1").arg(n), SettingKind::Text, {}};
}

// "1": log in only over TLS; "0": plain text allowed on purpose; empty: not
// decided yet, so the first session that used TLS makes it "1".
inline SettingKey tls(int n)
{
    return {QStringLiteral("Server"), QStringLiteral("Tls%1").arg(n), SettingKind::Text, {}};
}

// The account's kind: "imap"; missing or "pop3" is POP3. Then an IMAP account's
// folder to screen (UTF-8), its spam folder (empty: the Junk folder the server
// names), the days back a check screens (0: the whole folder) and whether spam
// is deleted rather than moved.
inline SettingKey protocol(int n) { return {QStringLiteral("Server"), QStringLiteral("Protocol%1").arg(n), SettingKind::Text, QStringLiteral("pop3")}; }
inline SettingKey folder(int n) { return {QStringLiteral("Server"), QStringLiteral("Folder%1").arg(n), SettingKind::Text, QStringLiteral("INBOX")}; }
inline SettingKey junk(int n) { return {QStringLiteral("Server"), QStringLiteral("Junk%1").arg(n), SettingKind::Text, {}}; }
inline SettingKey screenDays(int n) { return {QStringLiteral("Server"), QStringLiteral("ScreenDays%1").arg(n), SettingKind::Integer, QStringLiteral("30")}; }
inline SettingKey purge(int n) { return {QStringLiteral("Server"), QStringLiteral("Purge%1").arg(n), SettingKind::Flag, QStringLiteral("0")}; }

// The main window's message list columns (1 to 5) and geometry. The
// defaults show a whole address and a name; the size and date columns widen
// to their content, and a subject never stored takes the rest of the
// window, some 50 characters at the default size.
inline SettingKey column(int n)
{
    static const char *const defaults[] = {"260", "190", "130", "40", "130"};
    return {QStringLiteral("Column"), QStringLiteral("col%1").arg(n), SettingKind::Integer,
            QString::fromLatin1(defaults[(n >= 1 && n <= 5) ? n - 1 : 0])};
}
// The learned Score column of the message list is shown.
const SettingKey ScoreColumnShown{QStringLiteral("Column"), QStringLiteral("ScoreShown"), SettingKind::Flag, QStringLiteral("0")};
const SettingKey FormTop{{}, QStringLiteral("FormTop"), SettingKind::Integer, QStringLiteral("10")};
const SettingKey FormLeft{{}, QStringLiteral("FormLeft"), SettingKind::Integer, QStringLiteral("10")};
const SettingKey FormWidth{{}, QStringLiteral("FormWidth"), SettingKind::Integer, QStringLiteral("900")};
const SettingKey FormHeight{{}, QStringLiteral("FormHeight"), SettingKind::Integer, QStringLiteral("560")};

// Column widths of the rule grids: section Subject, Headers, Sender or
// Exceptions, value "Col" + column index from 0. No default: a missing value
// leaves the grid's own width.
inline SettingKey gridColumn(const QString &grid, int index)
{
    return {grid, QStringLiteral("Col%1").arg(index), SettingKind::Integer, {}};
}

constexpr int AccountCount = 12;

} // namespace Keys
