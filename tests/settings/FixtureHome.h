#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// A home folder of files written by a test: other programs' settings,
// desktop entries and programs.
struct FixtureHome
{
    // Writes `text` to the file at `relative` below the home, making its
    // folders; an executable file when `program` is set.
    QString write(const QString &relative, const QByteArray &text, bool program = false) const
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(text);
        file.close();
        if (program)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        return path;
    }
    QString path() const { return dir.path(); }
    QString path(const QString &relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
};

// Settings of other mail programs as they write them.
namespace OtherPrograms {

// A profiles.ini whose install section names the second profile, with a
// first profile that would give another account.
inline void thunderbirdProfiles(const FixtureHome &home, const QString &root, const QByteArray &prefs)
{
    home.write(root + QStringLiteral("/profiles.ini"),
               "[Profile1]\nName=old\nIsRelative=1\nPath=old.profile\n\n"
               "[Profile0]\nName=default-release\nIsRelative=1\nPath=abcd.default-release\n\n"
               "[General]\nStartWithLastProfile=1\nVersion=2\n\n"
               "[Install4F96D1932A9F858E]\nDefault=abcd.default-release\nLocked=1\n");
    home.write(root + QStringLiteral("/old.profile/prefs.js"),
               "user_pref(\"mail.server.server1.hostname\", \"old.example.org\");\n"
               "user_pref(\"mail.server.server1.type\", \"pop3\");\n");
    home.write(root + QStringLiteral("/abcd.default-release/prefs.js"), prefs);
}

// The local folders, two POP3 servers and an IMAP one: the first by number
// (not by spelling) is a POP3 server on POP3S's port.
inline const QByteArray ThunderbirdPrefs =
    "// Mozilla User Preferences\n"
    "user_pref(\"mail.account.account1.server\", \"server11\");\n"
    "user_pref(\"mail.server.server11.hostname\", \"imap.example.org\");\n"
    "user_pref(\"mail.server.server11.type\", \"imap\");\n"
    "user_pref(\"mail.server.server11.userName\", \"imapuser\");\n"
    "user_pref(\"mail.server.server10.hostname\", \"late.example.org\");\n"
    "user_pref(\"mail.server.server10.type\", \"pop3\");\n"
    "user_pref(\"mail.server.server2.hostname\", \"Local Folders\");\n"
    "user_pref(\"mail.server.server2.type\", \"none\");\n"
    "user_pref(\"mail.server.server3.hostname\", \"pop.example.org\");\n"
    "user_pref(\"mail.server.server3.port\", 995);\n"
    "user_pref(\"mail.server.server3.socketType\", 3);\n"
    "user_pref(\"mail.server.server3.type\", \"pop3\");\n"
    "user_pref(\"mail.server.server3.userName\", \"ann\");\n";

inline void thunderbird(const FixtureHome &home)
{
    thunderbirdProfiles(home, QStringLiteral(".thunderbird"), ThunderbirdPrefs);
}

// The local folders, then an IMAP account over TLS on its default port.
inline void thunderbirdImapOnly(const FixtureHome &home)
{
    thunderbirdProfiles(home, QStringLiteral(".thunderbird"),
                        "user_pref(\"mail.server.server1.hostname\", \"Local Folders\");\n"
                        "user_pref(\"mail.server.server1.type\", \"none\");\n"
                        "user_pref(\"mail.server.server2.hostname\", \"imap.example.org\");\n"
                        "user_pref(\"mail.server.server2.port\", 993);\n"
                        "user_pref(\"mail.server.server2.socketType\", 3);\n"
                        "user_pref(\"mail.server.server2.type\", \"imap\");\n"
                        "user_pref(\"mail.server.server2.userName\", \"imapuser\");\n");
}

// An IMAP source over TLS first by name, then a POP3 one.
inline void evolution(const FixtureHome &home)
{
    home.write(QStringLiteral(".config/evolution/sources/1a.source"),
               "[Data Source]\nDisplayName=work\nEnabled=true\n\n"
               "[Authentication]\nHost=imap.evo.example\nPort=993\nUser=imapper\n\n"
               "[Security]\nMethod=ssl-on-alternate-port\n\n"
               "[Mail Account]\nBackendName=imapx\n");
    home.write(QStringLiteral(".config/evolution/sources/2b.source"),
               "[Data Source]\nDisplayName=home\nEnabled=true\nParent=\n\n"
               "[Authentication]\nHost=pop.evo.example\nMethod=none\nPort=995\nUser=carol\n\n"
               "[Security]\nMethod=ssl-on-alternate-port\n\n"
               "[Mail Account]\nBackendName=pop\nIdentityUid=2b-identity\n");
}

// An IMAP account without TLS or a port of its own, then a POP3 account.
inline void clawsMail(const FixtureHome &home)
{
    home.write(QStringLiteral(".claws-mail/accountrc"),
               "[Account: 1]\naccount_name=imap\nprotocol=3\nreceive_server=imap.claws.example\n"
               "user_id=imapper\n\n"
               "[Account: 2]\naccount_name=pop\nis_default=1\nprotocol=0\n"
               "receive_server=pop.claws.example\nuser_id=dave\nset_popport=1\npop_port=1110\n"
               "ssl_pop=0\n");
}

} // namespace OtherPrograms
