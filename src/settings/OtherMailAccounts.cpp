/*
 * Reads the first POP3 or IMAP account from the stored settings of Thunderbird (prefs.js of the
 * profile that profiles.ini makes the default), Evolution (.source key files) and Claws Mail
 * (accountrc), and turns it into an OtherMailAccount. Each reader maps its program's own port and
 * security codes onto the shared account() helper. That helper fills in the port the kind and TLS
 * imply when none is set, then folds the port into the server field through serverWithPort, which
 * drops it when it equals defaultPort. Each reader returns at its first usable entry.
 */
#include "OtherMailAccounts.h"

#include "KeyFile.h"
#include "core/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>

using Protocol = MailboxAccount::Protocol;

int defaultPort(Protocol protocol)
{
    return protocol == Protocol::Imap ? 993 : 110;
}

QString serverWithPort(const QString &host, int port, Protocol protocol)
{
    // A missing, zero or negative port, or the kind's default, leaves the bare host: IMAP with 993
    // gives "imap.x", while POP3 with 995 gives "pop.x:995".
    if (port <= 0 || port == defaultPort(protocol))
        return host;
    // A host holding a colon (an IPv6 literal) is bracketed so its own colons stay apart from the
    // port's: "::1" with 1143 gives "[::1]:1143".
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return h + QLatin1Char(':') + QString::number(port);
}

namespace {

// An account found in another program: its own port, or without one the
// port its kind and TLS imply (TLS from the first byte or not).
OtherMailAccount account(Protocol protocol, const QString &host, const QString &user, int port,
                         bool tlsFromFirstByte, bool tls)
{
    // IMAP takes 993 with TLS from the first byte and 143 without; POP3 takes 995 and 110. So an
    // IMAP account on plain 143 is stored as "host:143", because only 993 is the IMAP default.
    if (port <= 0)
        port = protocol == Protocol::Imap ? (tlsFromFirstByte ? 993 : 143) : (tlsFromFirstByte ? 995 : 110);
    OtherMailAccount a{serverWithPort(host, port, protocol), user, protocol};
    // Without TLS the choice stays undecided rather than false.
    if (tls)
        a.requireTls = true;
    return a;
}

// --- Thunderbird ---

// The profile folder a profiles.ini names as the default: the install's
// default first (newer versions keep one per install), then the profile
// marked Default=1, then the only or first one.
QString defaultProfile(const QString &root)
{
    const KeyFile ini = KeyFile::read(root + QStringLiteral("/profiles.ini"));
    // An empty path yields an empty string, so callers see "no profile"; a relative path is joined
    // to the profiles folder.
    const auto resolve = [&root](const QString &path, bool relative) {
        if (path.isEmpty())
            return QString();
        return relative ? root + QLatin1Char('/') + path : path;
    };
    // An install's Default wins over every Profile group; whether its path is relative is judged
    // from the path itself.
    for (const KeyFile::Group &g : ini.groups())
        if (g.name.startsWith(QLatin1String("Install")) && !g.value(QStringLiteral("Default")).isEmpty()) {
            const QString path = g.value(QStringLiteral("Default"));
            return resolve(path, !QDir::isAbsolutePath(path));
        }
    // The first Profile group is kept as a fallback and replaced by the one marked Default=1, if
    // any.
    const KeyFile::Group *first = nullptr;
    for (const KeyFile::Group &g : ini.groups()) {
        if (!g.name.startsWith(QLatin1String("Profile")))
            continue;
        if (!first)
            first = &g;
        if (g.value(QStringLiteral("Default")) == QLatin1String("1")) {
            first = &g;
            break;
        }
    }
    if (!first)
        return {};
    // IsRelative missing or anything other than "0" counts as relative.
    return resolve(first->value(QStringLiteral("Path")),
                   first->value(QStringLiteral("IsRelative")) != QLatin1String("0"));
}

// A value of prefs.js: a JavaScript string, a number or a flag.
QString prefValue(QStringView raw)
{
    // Numbers, flags and a lone quote character are returned unchanged.
    if (!raw.startsWith(QLatin1Char('"')) || raw.size() < 2)
        return raw.toString();
    QString out;
    // Runs between the opening and closing quotes; a backslash just before the closing quote is
    // copied as is.
    for (qsizetype i = 1; i + 1 < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('\\') || i + 2 >= raw.size()) {
            out += c;
            continue;
        }
        const QChar e = raw.at(++i);
        if (e == QLatin1Char('u') && i + 4 < raw.size()) {
            bool ok = false;
            const ushort code = raw.mid(i + 1, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 4;
                continue;
            }
        }
        // \n becomes a newline; any other escaped character, such as \" or \\, is taken literally.
        out += e == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : e;
    }
    return out;
}

std::optional<OtherMailAccount> firstMailServer(const QString &prefsFile)
{
    QFile file(prefsFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Captures the server number, the key and the value. The value is either a quoted string with
    // backslash escapes or a bare token up to a parenthesis or space. The pattern is static, so it
    // is compiled only once.
    static const QRegularExpression pref(QStringLiteral(
        R"re(^\s*user_pref\(\s*"mail\.server\.server(\d+)\.(\w+)"\s*,\s*("(?:[^"\\]|\\.)*"|[^)\s]*)\s*\)\s*;)re"));
    struct Server
    {
        QString type, hostname, port, userName, socketType;
    };
    // Ordered by server number, so the lowest-numbered usable server wins, whatever the line order
    // in the file.
    std::map<int, Server> servers;
    const QString text = Text::decode(file.readAll());
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const auto m = pref.match(line);
        if (!m.hasMatch())
            continue;
        // Lines for the same number fill in one entry; a key that repeats keeps its last value.
        Server &s = servers[m.capturedView(1).toInt()];
        const QStringView key = m.capturedView(2);
        const QString value = prefValue(m.capturedView(3));
        if (key == QLatin1String("type"))
            s.type = value;
        else if (key == QLatin1String("hostname"))
            s.hostname = value;
        else if (key == QLatin1String("port"))
            s.port = value;
        else if (key == QLatin1String("userName"))
            s.userName = value;
        else if (key == QLatin1String("socketType"))
            s.socketType = value;
    }
    for (const auto &[n, s] : servers) {
        const bool imap = s.type == QLatin1String("imap");
        // Servers of any other type, or without a host name, are passed over.
        if ((!imap && s.type != QLatin1String("pop3")) || s.hostname.isEmpty())
            continue;
        // Socket type 3 is TLS from the first byte, 2 STARTTLS always; 1
        // (STARTTLS when offered) and 0 make no promise.
        const bool tlsFromFirstByte = s.socketType == QLatin1String("3");
        // An empty or non-numeric port converts to 0, which makes account() pick the implied port.
        return account(imap ? Protocol::Imap : Protocol::Pop3, s.hostname, s.userName, s.port.toInt(),
                       tlsFromFirstByte, tlsFromFirstByte || s.socketType == QLatin1String("2"));
    }
    return std::nullopt;
}

} // namespace

std::optional<OtherMailAccount> CheckThunderbird(const UserEnvironment &env)
{
    const QStringList roots{
        env.home + QStringLiteral("/.thunderbird"),
        env.home + QStringLiteral("/snap/thunderbird/common/.thunderbird"),
        env.home + QStringLiteral("/.var/app/org.mozilla.Thunderbird/.thunderbird"),
    };
    // A root without a default profile, or whose profile has no usable server, falls through to
    // the next install.
    for (const QString &root : roots) {
        const QString profile = defaultProfile(root);
        if (profile.isEmpty())
            continue;
        if (auto found = firstMailServer(profile + QStringLiteral("/prefs.js")))
            return found;
    }
    return std::nullopt;
}

std::optional<OtherMailAccount> CheckEvolution(const UserEnvironment &env)
{
    const QStringList folders{
        env.configHome + QStringLiteral("/evolution/sources"),
        env.home + QStringLiteral("/.var/app/org.gnome.Evolution/config/evolution/sources"),
    };
    for (const QString &folder : folders) {
        // Files are sorted by name, so the alphabetically first usable account wins.
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("*.source")}, QDir::Files, QDir::Name);
        for (const QString &name : files) {
            const KeyFile source = KeyFile::read(folder + QLatin1Char('/') + name);
            const QString backend =
                source.value(QStringLiteral("Mail Account"), QStringLiteral("BackendName"));
            // Both IMAP backend names count as IMAP.
            const bool imap = backend == QLatin1String("imapx") || backend == QLatin1String("imap");
            if (!imap && backend != QLatin1String("pop"))
                continue;
            const QString host =
                KeyFile::unescaped(source.value(QStringLiteral("Authentication"), QStringLiteral("Host")));
            if (host.isEmpty())
                continue;
            // Port 0 is the default port of the account's kind and TLS.
            const int port = source.value(QStringLiteral("Authentication"), QStringLiteral("Port")).toInt();
            const QString security = source.value(QStringLiteral("Security"), QStringLiteral("Method"));
            // Only these two Method values give TLS; any other value leaves it undecided.
            const bool tlsFromFirstByte = security == QLatin1String("ssl-on-alternate-port");
            return account(
                imap ? Protocol::Imap : Protocol::Pop3, host,
                KeyFile::unescaped(source.value(QStringLiteral("Authentication"), QStringLiteral("User"))),
                port, tlsFromFirstByte,
                tlsFromFirstByte || security == QLatin1String("starttls-on-standard-port"));
        }
    }
    return std::nullopt;
}

std::optional<OtherMailAccount> CheckClawsMail(const UserEnvironment &env)
{
    const KeyFile accounts = KeyFile::read(env.home + QStringLiteral("/.claws-mail/accountrc"));
    for (const KeyFile::Group &g : accounts.groups()) {
        // Only groups named Account… describe accounts; any other protocol code is skipped.
        if (!g.name.startsWith(QLatin1String("Account")))
            continue;
        // 0 is POP3, 1 POP3 with APOP login, 3 IMAP.
        const QString protocol = g.value(QStringLiteral("protocol"));
        const bool imap = protocol == QLatin1String("3");
        if (!imap && protocol != QLatin1String("0") && protocol != QLatin1String("1"))
            continue;
        const QString host = g.value(QStringLiteral("receive_server"));
        if (host.isEmpty())
            continue;
        const QString kind = imap ? QStringLiteral("imap") : QStringLiteral("pop");
        int port = 0;
        // The port is honoured only when its set_ flag is "1". Example: IMAP with set_imapport=1,
        // imap_port=1143 and ssl_imap=0 yields "host:1143" with TLS undecided.
        if (g.value(QStringLiteral("set_%1port").arg(kind)) == QLatin1String("1"))
            port = g.value(QStringLiteral("%1_port").arg(kind)).toInt();
        // 1 is TLS from the first byte, 2 STARTTLS.
        const QString ssl = g.value(QStringLiteral("ssl_%1").arg(kind));
        return account(imap ? Protocol::Imap : Protocol::Pop3, host, g.value(QStringLiteral("user_id")), port,
                       ssl == QLatin1String("1"), ssl == QLatin1String("1") || ssl == QLatin1String("2"));
    }
    return std::nullopt;
}
