/*
 * Answers requests for help. run writes either the whole usage or one command's synopsis followed
 * by its longer text. asked tells whether a command's arguments want help, details holds the
 * longer texts, and versionLine gives the version line. Synopses come from Cli's command table
 * through Cli::synopsis, so a name is known to help only when that table has it. The paragraphs
 * are looked up here under the same name. Wrong help command lines go through Cli::wrongUsage and
 * therefore end with status 2 and the usage on err.
 */
#include "CommandHelp.h"

#include "Cli.h"

#include <QHash>

namespace CommandHelp {

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // "vexilo-cli help" with nothing after it prints the same text as --help and returns 0.
    if (arguments.isEmpty()) {
        out << Cli::usage();
        out.flush();
        return 0;
    }
    const QString &command = arguments.first();
    // Only one command name is taken: "help check watch" is refused with "unexpected argument
    // watch".
    if (arguments.size() > 1)
        return Cli::wrongUsage(err, QStringLiteral("help"),
                               QStringLiteral("unexpected argument ") + arguments.at(1));
    const QString synopsis = Cli::synopsis(command);
    // A name outside Cli's command table is refused here even if details held a text for it.
    if (synopsis.isEmpty())
        return Cli::wrongUsage(err, QStringLiteral("help"), QStringLiteral("unknown command ") + command);
    // The synopsis line repeats the global --home option, so it reads as a whole command line. For
    // score it prints "Usage: vexilo-cli [--home DIR] score PATH...", then a blank line, then the
    // paragraphs from details.
    out << "Usage: vexilo-cli [--home DIR] " << synopsis << "\n\n" << details(command);
    out.flush();
    return 0;
}

bool asked(const QStringList &arguments)
{
    // Arguments are scanned in order, and the first "--" ends the search.
    for (const QString &arg : arguments) {
        // Everything after "--" is an operand: for "a -- --help" the result is false, while
        // "--help --" gives true.
        if (arg == u"--")
            return false;
        if (arg == u"--help" || arg == u"-h")
            return true;
    }
    return false;
}

QString details(const QString &command)
{
    // Built once on first call. The keys must match the names in Cli's command table, because run
    // finds the synopsis there and the paragraphs here. A command that is in that table but
    // missing here would print its synopsis followed by nothing. Every text ends with a line feed,
    // so the help output ends on a complete line. The ranges given here are part of what users
    // rely on. classify takes mailbox 0 to 12, while deleted and account take 1 to 12, so a change
    // to a parser's limits belongs in its text too.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("classify"),
         QStringLiteral(
             "Marks saved messages as a mailbox check would, with the rules and options of the data\n"
             "folder, and lists them: one tab-separated line per message with number, mark, size,\n"
             "sender, real name, date and subject. A PATH may be a message file or a folder of\n"
             "them. Nothing is written to disk.\n"
             "\n"
             "  --explain      follow each message with the reasons for its mark\n"
             "  --mailbox N    judge the messages as mail for mailbox N (0 to 12)\n")},
        {QStringLiteral("account"),
         QStringLiteral(
             "Sets up mailbox account N (1 to 12) as the general settings dialog would. --server\n"
             "and --user are needed for a new account; an account that has them keeps them.\n"
             "\n"
             "  --server HOST[:PORT]  the mail server: for POP3, port 995 means TLS from the first\n"
             "                        byte; for IMAP, no port or 993 means TLS from the first byte\n"
             "  --user NAME           the user name on that server\n"
             "  --password-stdin      read the password from the first line of standard input\n"
             "  --check, --no-check   whether the mailbox takes part in checks\n"
             "  --require-tls         log in only over TLS from now on\n"
             "  --allow-plain         allow a login without TLS (a server that never offers it)\n"
             "  --imap, --pop3        the kind of account (a new account is POP3)\n"
             "\n"
             "For IMAP accounts only:\n"
             "  --folder F            the folder screened (default INBOX)\n"
             "  --junk F              the folder spam is moved to; \"\" for the one the server names\n"
             "  --screen-days D       screen the mail of the last D days, 0 to 3650; 0 screens the\n"
             "                        whole folder (default 30)\n"
             "  --delete-for-good     delete spam instead of moving it to the Junk folder\n"
             "  --move-to-junk        move spam to the Junk folder (the default)\n"
             "\n"
             "With the desktop keyring chosen (General\\UseKeyring) the password is kept there.\n"
             "A server that spoke TLS once is required to speak it from then on.\n")},
        {QStringLiteral("accounts"),
         QStringLiteral("Lists the accounts that have a server or a user name, one tab-separated line each:\n"
                        "number, check flag (1 or 0), preferred (* or -), server, user name. Passwords are\n"
                        "never shown.\n"
                        "\n"
                        "  --long    adds a sixth column, where the password lives (keyring or file), and a\n"
                        "            seventh, the kind of account (pop3 or imap)\n")},
        {QStringLiteral("check"),
         QStringLiteral("Checks a mailbox as an unattended check does and lists its messages as classify\n"
                        "does.\n"
                        "\n"
                        "  --mailbox N    the mailbox to check (default: the preferred one)\n"
                        "  --all          every ticked mailbox in turn; each line begins with the mailbox\n"
                        "                 number and a tab, and a failed mailbox does not stop the others\n"
                        "  --explain      follow each message with the reasons for its mark\n"
                        "  --delete       then delete the marked messages and list the mailbox again\n")},
        {QStringLiteral("watch"),
         QStringLiteral("Lists a mailbox as check does, then watches its IMAP folder (IDLE) and prints one\n"
                        "line per message as it arrives, numbered on from the listing. Runs until stopped\n"
                        "(SIGINT or SIGTERM, exit 0); exits 1 when no mailbox could be watched (POP3\n"
                        "mailboxes and servers without IDLE cannot be).\n"
                        "\n"
                        "  --mailbox N    the mailbox to watch (default: the preferred one)\n"
                        "  --all          every ticked mailbox; each line begins with the mailbox number\n"
                        "                 and a tab; POP3 mailboxes are passed by with a note\n"
                        "  --explain      follow each message with the reasons for its mark\n"
                        "  --delete       move the marked messages to Junk as check --delete does, at the\n"
                        "                 start and as they arrive\n")},
        {QStringLiteral("stats"),
         QStringLiteral("Writes the statistics of the activity log as tab-separated lines: the days, the\n"
                        "times of day, the senders, the domains and the shares of each kind of mark.\n"
                        "\n"
                        "  --log FILE               the activity log (default: the one in the settings)\n"
                        "  --mailbox NAME           count only this mailbox\n"
                        "  --between FIRST LAST     count only these days (YYYY-MM-DD)\n")},
        {QStringLiteral("deleted"),
         QStringLiteral(
             "Lists the deleted messages kept in the data folder, newest first, one tab-separated\n"
             "line each: id, deletion time (YYYY-MM-DD HH:MM:SS), mailbox number, size, sender,\n"
             "real name, date and subject. A message that left an IMAP folder can be put back\n"
             "there; POP3 cannot put a message back on the server: export it and open it in your\n"
             "e-mail program instead.\n"
             "\n"
             "  --mailbox N              list only the messages deleted from mailbox N\n"
             "  --restorable             list only the messages that can be put back\n"
             "  --restore ID             put the message back into the IMAP folder it left (moved\n"
             "                           back from Junk, else its kept copy), learn it as wanted\n"
             "                           mail and remove its kept copy\n"
             "  --export ID FILE         write the message's exact bytes to FILE (- for standard\n"
             "                           output)\n"
             "  --purge                  remove all kept mail\n"
             "  --older-than DAYS        with --purge: only what was deleted more than DAYS ago\n")},
        {QStringLiteral("learn"),
         QStringLiteral("Trains the learned header score from saved mail, as the user's own decisions in\n"
                        "the window do. A PATH may be a message file, an mbox file, a Maildir folder or a\n"
                        "folder of any of them (searched through its sub-folders). A message learned before\n"
                        "is learned once; learning it as the other kind moves it.\n"
                        "\n"
                        "  --spam PATH...   learn the messages as spam\n"
                        "  --ham PATH...    learn the messages as wanted mail\n"
                        "  --forget         forget everything learned\n"
                        "  --stats          show how many spam and wanted messages and tokens are known\n")},
        {QStringLiteral("score"),
         QStringLiteral("Writes the learned score of saved messages without learning anything: one\n"
                        "tab-separated line per message with its number, the score from 0 (wanted) to 1\n"
                        "(spam) with three decimals, or \"-\" while fewer than 50 spam and 50 wanted\n"
                        "messages were learned, and its path. PATHs are as for learn.\n")},
    };
    // QHash::value returns an empty string for a name with no entry, which is the documented "no
    // command" result.
    return texts.value(command);
}

QString versionLine()
{
    // VEXILO_VERSION is joined to the neighbouring literals at compile time, so it must expand to
    // a string literal.
    return QStringLiteral("vexilo-cli " VEXILO_VERSION "\n");
}

} // namespace CommandHelp
