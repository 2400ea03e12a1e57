/*
 * Runs the settings code against a throwaway home folder: each test writes fixture files through
 * FixtureHome, builds a UserEnvironment rooted there, and compares what the code finds with the
 * row's expected value. The mail-program rows expect GetMailPath to prefer a desktop mailto
 * handler's Exec line, fall back to the given PATH folders, and return text that
 * QProcess::splitCommand turns back into the right arguments. The account rows feed profile,
 * source or account files to CheckThunderbird, CheckEvolution and CheckClawsMail and read back
 * server, user, protocol and TLS need. Further tests cover MailProgram::commandLine, ProgramPlaces
 * folder order and name matching, and DesktopHandler::canOpen with an injected default-program
 * lookup.
 */
#include "FixtureHome.h"
#include "settings/DesktopHandler.h"
#include "settings/MailProgram.h"
#include "settings/MailProgramPath.h"
#include "settings/OtherMailAccounts.h"
#include "settings/ProgramPlaces.h"

#include <QProcess>
#include <QTest>

using namespace OtherPrograms;

namespace {

// A desktop entry with a quoted program path holding a space, the field codes %u, %c and %i, and a
// literal %%; the Compose action has its own Exec, and the expected commands below come only from
// the main group.
const QByteArray MailerEntry =
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=Example Mailer\n"
    "Name[de]=Beispiel\n"
    "Icon=mailer\n"
    "Exec=\"/opt/Example Mail/mailer\" --compose %u --title=%c --percent=100%% %i\n"
    "[Desktop Action Compose]\n"
    "Exec=other\n";

// Writes the rows' files: "path", "text" pairs; a path ending in "*" is an
// executable program.
void writeFiles(const FixtureHome &home, const QStringList &files)
{
    // The loop runs only while i + 1 < size, so a trailing path with no text after it is skipped
    // rather than read past the end.
    for (qsizetype i = 0; i + 1 < files.size(); i += 2) {
        QString path = files.at(i);
        // The trailing star only marks the file as a program; it is chopped off so the written
        // path never contains it.
        const bool program = path.endsWith(QLatin1Char('*'));
        if (program)
            path.chop(1);
        // The last argument asks FixtureHome for an executable file; rows without the star get
        // plain files, which the not-a-program row relies on.
        home.write(path, files.at(i + 1).toUtf8(), program);
    }
}

} // namespace

// Each pair of slots is a Qt data-driven test: the _data slot adds columns and rows, and the slot
// of the same name runs once per row, fetching those columns by name.
class TestMailProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mailPath_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("path"); // folders below home
        // Expected arguments after splitting; "$HOME" is replaced by the fixture folder at run
        // time, and an empty list means nothing is found.
        QTest::addColumn<QStringList>("command");
        const QString script = QStringLiteral("#!/bin/sh\n");
        // Both programs are executables in separate folders, so each row can choose which folders
        // are on the PATH and test order and fallback with one file set.
        const QStringList bothOnPath{"early/evolution*", script, "late/thunderbird*", script};

        // Traced through the entry: the quoted path stays one argument, %u is dropped, %c becomes
        // the untranslated Name, %% becomes one %, and %i expands to --icon followed by the Icon
        // value.
        QTest::newRow("mailto handler: field codes gone, %c and %i filled in, quotes kept")
            << "example-mailer.desktop"
            << QStringList{".local/share/applications/example-mailer.desktop", MailerEntry} << QStringList{}
            << QStringList{"/opt/Example Mail/mailer", "--compose", "--title=Example Mailer",
                           "--percent=100%",           "--icon",    "mailer"};
        // The id vendor-mailer.desktop is expected to resolve to vendor/mailer.desktop; the \s
        // escape in Exec becomes a space that splits into mailer and app, and %U is dropped.
        QTest::newRow("mailto handler in a vendor folder of its id")
            << "vendor-mailer.desktop"
            << QStringList{".local/share/applications/vendor/mailer.desktop",
                           "[Desktop Entry]\nExec=mailer\\sapp %U\n"}
            << QStringList{} << QStringList{"mailer", "app"};
        // A handler whose entry is found wins even when both programs sit on the PATH.
        QTest::newRow("handler over the PATH")
            << "example-mailer.desktop"
            << (QStringList{".local/share/applications/example-mailer.desktop", MailerEntry} + bothOnPath)
            << QStringList{"early", "late"}
            << QStringList{"/opt/Example Mail/mailer", "--compose", "--title=Example Mailer",
                           "--percent=100%",           "--icon",    "mailer"};
        // Thunderbird is chosen although evolution is in the earlier folder, so the order of
        // program names outweighs PATH order.
        QTest::newRow("no handler: thunderbird on the PATH before an earlier evolution")
            << "" << bothOnPath << QStringList{"early", "late"} << QStringList{"$HOME/late/thunderbird"};
        // Only early is on the PATH here, so evolution is the only program that can be found.
        QTest::newRow("a handler without its entry falls back to the PATH")
            << "gone.desktop" << bothOnPath << QStringList{"early"} << QStringList{"$HOME/early/evolution"};
        // An entry with no Exec is treated like a missing handler, and only late is searched.
        QTest::newRow("an entry without Exec falls back to the PATH")
            << "example-mailer.desktop"
            << (QStringList{".local/share/applications/example-mailer.desktop", "[Desktop Entry]\nName=x\n"} +
                bothOnPath)
            << QStringList{"late"} << QStringList{"$HOME/late/thunderbird"};
        // The found path contains a space, so the returned text must quote it for splitCommand to
        // give it back as one argument.
        QTest::newRow("a folder of spaces on the PATH")
            << "" << QStringList{"my bin/claws-mail*", script} << QStringList{"my bin"}
            << QStringList{"$HOME/my bin/claws-mail"};
        // The script has no star in its path, so it is written without the executable flag and
        // must not be reported.
        QTest::newRow("a file that is no program is not found")
            << "" << QStringList{"bin/thunderbird", script} << QStringList{"bin"} << QStringList{};
        QTest::newRow("nothing found") << "" << QStringList{} << QStringList{"bin"} << QStringList{};
    }
    void mailPath()
    {
        QFETCH(QString, handler);
        QFETCH(QStringList, files);
        QFETCH(QStringList, path);
        QFETCH(QStringList, command);
        FixtureHome home;
        writeFiles(home, files);
        QStringList folders;
        // Folder names from the row become absolute paths inside the fixture home.
        for (const QString &folder : path)
            folders << home.path(folder);
        // The environment comes from the fixture home, the folders and the handler id instead of
        // the real session, so the result depends only on the row.
        const UserEnvironment env = UserEnvironment::inHome(home.path(), folders, handler);
        const QString found = GetMailPath(env);
        // $HOME can only be substituted now, after the fixture path exists.
        command.replaceInStrings(QStringLiteral("$HOME"), home.path());
        // The launch splits the line as a shell would.
        QCOMPARE(QProcess::splitCommand(found), command);
        // splitCommand turns both an empty string and blank text into an empty list, so this extra
        // check pins the not-found result to an empty string.
        if (command.isEmpty())
            QVERIFY(found.isEmpty());
    }

    void joinedCommandsSplitBack_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("plain") << QStringList{"mailer", "-x"};
        QTest::newRow("spaces and tabs") << QStringList{"/opt/a b/mailer", "two\twords"};
        // Embedded, lone and doubled quotes check that joinCommand escapes quotes in a way
        // splitCommand undoes, inside and outside quoted runs.
        QTest::newRow("quotes") << QStringList{"say \"hi\"", "\"", "a\"\"b"};
    }
    void joinedCommandsSplitBack()
    {
        QFETCH(QStringList, arguments);
        // The property is an exact round trip: splitting the joined line must give back the same
        // list, element for element.
        QCOMPARE(QProcess::splitCommand(MailProgramPath::joinCommand(arguments)), arguments);
    }

    void accounts_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("server"); // empty: nothing found
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("imap");
        QTest::addColumn<bool>("tls"); // TLS required; otherwise undecided
        const auto prefs = [](const QByteArray &lines) { return QString::fromLatin1(lines); };
        // Rows with an empty file list get their files from the matching fixture call in
        // accounts().
        QTest::newRow("Thunderbird: install's default profile, first by number, POP3 on port 995")
            << "Thunderbird" << QStringList{} << "pop.example.org:995"
            << "ann" << false << true;
        // The server gets :995 although prefs.js stores no port, so a port is expected to be
        // derived from type and security when none is stored.
        QTest::newRow("Thunderbird from Snap: TLS without a port of its own")
            << "Thunderbird"
            << QStringList{"snap/thunderbird/common/.thunderbird/profiles.ini",
                           "[Profile0]\nName=default\nIsRelative=1\nPath=p.default\nDefault=1\n",
                           "snap/thunderbird/common/.thunderbird/p.default/prefs.js",
                           prefs("user_pref(\"mail.server.server1.hostname\", \"tls.example.org\");\n"
                                 "user_pref(\"mail.server.server1.socketType\", 3);\n"
                                 "user_pref(\"mail.server.server1.type\", \"pop3\");\n"
                                 "user_pref(\"mail.server.server1.userName\", \"\\u00e9mile\");\n")}
            << "tls.example.org:995" << QString::fromUtf8("\u00e9mile") << false << true;
        // Profile1 is marked Default and must be read instead of the first section; the stored
        // port 110 does not appear in the server text, and TLS stays undecided.
        QTest::newRow("Thunderbird from Flatpak: the profile marked default, port 110 left out")
            << "Thunderbird"
            << QStringList{".var/app/org.mozilla.Thunderbird/.thunderbird/profiles.ini",
                           "[Profile0]\nName=a\nIsRelative=1\nPath=a\n\n"
                           "[Profile1]\nName=b\nIsRelative=1\nPath=b\nDefault=1\n",
                           ".var/app/org.mozilla.Thunderbird/.thunderbird/b/prefs.js",
                           prefs("user_pref(\"mail.server.server4.hostname\", \"mail.example.net\");\n"
                                 "user_pref(\"mail.server.server4.port\", 110);\n"
                                 "user_pref(\"mail.server.server4.type\", \"pop3\");\n"
                                 "user_pref(\"mail.server.server4.userName\", \"bob\");\n")}
            << "mail.example.net"
            << "bob" << false << false;
        QTest::newRow("Thunderbird with IMAP only: port 993 left out")
            << "Thunderbird" << QStringList{} << "imap.example.org"
            << "imapuser" << true << true;
        // server1 and server2 have types other than pop3 and imap and are passed over, so server3
        // is reported, with :143 written out although no port is stored.
        QTest::newRow("Thunderbird: news and feeds passed over, IMAP with STARTTLS on 143")
            << "Thunderbird"
            << QStringList{".thunderbird/profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=p\n",
                           ".thunderbird/p/prefs.js",
                           prefs("user_pref(\"mail.server.server1.hostname\", \"news.example.org\");\n"
                                 "user_pref(\"mail.server.server1.type\", \"nntp\");\n"
                                 "user_pref(\"mail.server.server2.hostname\", \"Feeds\");\n"
                                 "user_pref(\"mail.server.server2.type\", \"rss\");\n"
                                 "user_pref(\"mail.server.server3.hostname\", \"imap.tb.example\");\n"
                                 "user_pref(\"mail.server.server3.socketType\", 2);\n"
                                 "user_pref(\"mail.server.server3.type\", \"imap\");\n"
                                 "user_pref(\"mail.server.server3.userName\", \"fay\");\n")}
            << "imap.tb.example:143"
            << "fay" << true << true;
        QTest::newRow("Evolution: the IMAP source first by name, TLS on its default port")
            << "Evolution" << QStringList{} << "imap.evo.example"
            << "imapper" << true << true;
        QTest::newRow("Evolution: a POP3 source over TLS")
            << "Evolution"
            << QStringList{".config/evolution/sources/2b.source",
                           "[Authentication]\nHost=pop.evo.example\nPort=995\nUser=carol\n\n"
                           "[Security]\nMethod=ssl-on-alternate-port\n\n"
                           "[Mail Account]\nBackendName=pop\n"}
            << "pop.evo.example:995"
            << "carol" << false << true;
        // A stored Port of 0 leaves the server text without a port, and with no Security group TLS
        // stays undecided.
        QTest::newRow("Evolution: port 0 is the default port")
            << "Evolution"
            << QStringList{".config/evolution/sources/0.source",
                           "[Authentication]\nHost=pop.zero.example\nPort=0\nUser=zed\n\n"
                           "[Mail Account]\nBackendName=pop\n"}
            << "pop.zero.example"
            << "zed" << false << false;
        // Unlike the row above, the security method makes the server text carry :143 despite
        // Port=0, and the imapx backend counts as IMAP.
        QTest::newRow("Evolution: IMAP with STARTTLS and port 0 is on 143")
            << "Evolution"
            << QStringList{".config/evolution/sources/0.source",
                           "[Authentication]\nHost=imap.zero.example\nPort=0\nUser=zed\n\n"
                           "[Security]\nMethod=starttls-on-standard-port\n\n"
                           "[Mail Account]\nBackendName=imapx\n"}
            << "imap.zero.example:143"
            << "zed" << true << true;
        QTest::newRow("Claws Mail: the IMAP account first, plain text on its standard port")
            << "Claws Mail" << QStringList{} << "imap.claws.example:143"
            << "imapper" << true << false;
        // Account 1 has a protocol the reader passes over, so account 2 is reported, with its
        // stored pop_port because set_popport is on.
        QTest::newRow("Claws Mail: a POP3 account after a news one, on its own port")
            << "Claws Mail"
            << QStringList{".claws-mail/accountrc",
                           "[Account: 1]\nprotocol=4\nreceive_server=news.claws.example\nuser_id=x\n\n"
                           "[Account: 2]\nprotocol=0\nreceive_server=pop.claws.example\nuser_id=dave\n"
                           "set_popport=1\npop_port=1110\nssl_pop=0\n"}
            << "pop.claws.example:1110"
            << "dave" << false << false;
        // Compared with the row above, set_popport=0 means the stored 110 is not used, and the
        // server text gets :995 instead.
        QTest::newRow("Claws Mail: TLS from the first byte without a port of its own")
            << "Claws Mail"
            << QStringList{".claws-mail/accountrc",
                           "[Account: 1]\nprotocol=0\nreceive_server=ssl.claws.example\nuser_id=eve\n"
                           "set_popport=0\npop_port=110\nssl_pop=1\n"}
            << "ssl.claws.example:995"
            << "eve" << false << true;
        // The IMAP port keys decide the port, :1143, and the POP keys in the same account are
        // ignored.
        QTest::newRow("Claws Mail: IMAP with STARTTLS on a port of its own")
            << "Claws Mail"
            << QStringList{".claws-mail/accountrc",
                           "[Account: 1]\nprotocol=3\nreceive_server=imap.claws.example\nuser_id=gus\n"
                           "set_imapport=1\nimap_port=1143\nssl_imap=2\nset_popport=1\npop_port=1110\n"}
            << "imap.claws.example:1143"
            << "gus" << true << true;
        // Neither account is reported, so the check must return no value, which the empty server
        // column signals.
        QTest::newRow("Claws Mail: no POP3 or IMAP account")
            << "Claws Mail"
            << QStringList{".claws-mail/accountrc",
                           "[Account: 1]\nprotocol=4\nreceive_server=news.example\n\n"
                           "[Account: 2]\nprotocol=5\nreceive_server=local\n"}
            << ""
            << "" << false << false;
    }
    void accounts()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, files);
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(bool, imap);
        QFETCH(bool, tls);
        FixtureHome home;
        // An empty file list means the row relies on a canned fixture; the IMAP-only Thunderbird
        // row is picked by its data tag because it shares its source name with the other
        // Thunderbird rows.
        if (files.isEmpty()) {
            if (QByteArray(QTest::currentDataTag()).contains("IMAP only"))
                thunderbirdImapOnly(home);
            else if (source == QLatin1String("Thunderbird"))
                thunderbird(home);
            else if (source == QLatin1String("Evolution"))
                evolution(home);
            else
                clawsMail(home);
        }
        // Runs for every row; with an empty list it writes nothing.
        writeFiles(home, files);
        const UserEnvironment env = UserEnvironment::inHome(home.path());
        // Any source other than Thunderbird or Evolution runs the Claws Mail check.
        const auto check = source == QLatin1String("Thunderbird") ? CheckThunderbird
                           : source == QLatin1String("Evolution") ? CheckEvolution
                                                                  : CheckClawsMail;
        const auto found = check(env);
        // An empty expected server means the check must return no value at all.
        QCOMPARE(found.has_value(), !server.isEmpty());
        if (found) {
            QCOMPARE(found->server, server);
            QCOMPARE(found->user, user);
            QCOMPARE(found->protocol, imap ? MailboxAccount::Protocol::Imap : MailboxAccount::Protocol::Pop3);
            // A false tls column means undecided, so the expected value is an empty optional
            // rather than false; no row expects TLS to be ruled out.
            QCOMPARE(found->requireTls, tls ? std::optional<bool>(true) : std::nullopt);
        }
    }

    // An empty home holds no files of any of the three programs, and each check must report
    // nothing.
    void nothingToReadFindsNothing()
    {
        FixtureHome home;
        const UserEnvironment env = UserEnvironment::inHome(home.path());
        QVERIFY(!CheckThunderbird(env));
        QVERIFY(!CheckEvolution(env));
        QVERIFY(!CheckClawsMail(env));
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("mailer");
        QTest::addColumn<QStringList>("command"); // program, then arguments; empty: none
        QTest::newRow("a plain program") << "thunderbird" << QStringList{"thunderbird"};
        // The split honours quotes but expands no variables and treats ; as ordinary text, so
        // $HOME;rm stays one literal argument and no shell is involved.
        QTest::newRow("split as a shell would, without one")
            << R"( "/opt/My Mail/run" -compose "to=a b" $HOME;rm )"
            << QStringList{"/opt/My Mail/run", "-compose", "to=a b", "$HOME;rm"};
        // A program named netscape is expected to get -mail appended.
        QTest::newRow("the old browser gets -mail")
            << "/usr/bin/netscape" << QStringList{"/usr/bin/netscape", "-mail"};
        // The match ignores case and also covers NETSCP6, and -mail goes after the arguments
        // already given.
        QTest::newRow("its sixth version too, in any case")
            << "\"/opt/NetScp6/NETSCP6\" -P work"
            << QStringList{"/opt/NetScp6/NETSCP6", "-P", "work", "-mail"};
        QTest::newRow("-mail given is not given twice")
            << "netscape -mail" << QStringList{"netscape", "-mail"};
        // Whitespace and control characters alone, backspace included, count as no command.
        QTest::newRow("blank") << " \r\n\b " << QStringList{};
        // The literal text <blank> stands for a cleared setting and gives no command.
        QTest::newRow("cleared") << "<blank>" << QStringList{};
        // A lone quote splits into nothing, so no command is returned.
        QTest::newRow("only a quote") << "\"" << QStringList{};
    }
    void commandLine()
    {
        QFETCH(QString, mailer);
        QFETCH(QStringList, command);
        const auto line = MailProgram::commandLine(mailer);
        QCOMPARE(line.has_value(), !command.isEmpty());
        // Program and arguments are rebuilt into one list so they compare against the row in a
        // single check.
        if (line)
            QCOMPARE(QStringList{line->program} + line->arguments, command);
    }

    // A path to an existing executable with spaces in both folder and file name must stay one
    // program with no arguments, unlike the unquoted text rows above, which split at spaces.
    void aFoundPathWithSpacesIsOneProgram()
    {
        FixtureHome home;
        const QString program = home.write(QStringLiteral("My Mail/run mail"), "#!/bin/sh\n", true);
        const auto line = MailProgram::commandLine(program);
        QVERIFY(line);
        QCOMPARE(line->program, program);
        QVERIFY(line->arguments.isEmpty());
    }

    void programPlacesComeFromThePathFirstEachOnce()
    {
        FixtureHome home;
        for (const char *folder : {"bin", "usr/bin", "usr/lib", "opt", "var/lib/flatpak/exports/bin",
                                   ".local/share/flatpak/exports/bin"})
            QVERIFY(QDir().mkpath(home.path(QString::fromLatin1(folder))));
        // "sbin" leads to "usr/bin" as /bin does on a merged system.
        QVERIFY(QFile::link(home.path(QStringLiteral("usr/bin")), home.path(QStringLiteral("sbin"))));
        // The PATH mixes a real folder, a relative one, a missing one, a link to usr/bin and bin
        // with a trailing slash.
        const QStringList path{home.path(QStringLiteral("usr/bin")), QStringLiteral("relative/bin"),
                               home.path(QStringLiteral("missing")), home.path(QStringLiteral("sbin")),
                               home.path(QStringLiteral("bin/"))};
        // snap/bin is never created, so it is expected to be left out of the result.
        const QStringList system{home.path(QStringLiteral("usr/lib")), home.path(QStringLiteral("opt")),
                                 home.path(QStringLiteral("snap/bin")),
                                 home.path(QStringLiteral("var/lib/flatpak/exports/bin"))};
        // Expected order: PATH folders first, with relative and missing ones dropped, sbin dropped
        // as the same folder as usr/bin once the link is followed, and bin/ written as bin; then
        // the existing system folders; then the user's Flatpak export folder under home, which
        // neither list names.
        QCOMPARE(ProgramPlaces::folders(UserEnvironment::inHome(home.path(), path), system),
                 (QStringList{home.path(QStringLiteral("usr/bin")), home.path(QStringLiteral("bin")),
                              home.path(QStringLiteral("usr/lib")), home.path(QStringLiteral("opt")),
                              home.path(QStringLiteral("var/lib/flatpak/exports/bin")),
                              home.path(QStringLiteral(".local/share/flatpak/exports/bin"))}));
        // The places a whole-disk walk would reach last come by default.
        QCOMPARE(ProgramPlaces::systemFolders(), (QStringList{"/usr/lib", "/usr/local/lib", "/opt",
                                                              "/snap/bin", "/var/lib/flatpak/exports/bin"}));
    }

    void programNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isProgram");
        QTest::newRow("the name") << "/usr/bin/thunderbird" << true;
        QTest::newRow("in capitals") << "/opt/THUNDERBIRD" << true;
        // The whole file name must match, ignoring case, so a suffix makes it another program.
        QTest::newRow("a longer name") << "/usr/bin/thunderbird.sh" << false;
        // In a Flatpak exports folder, an application id whose last part matches the name in any
        // case counts as the program.
        QTest::newRow("a Flatpak application id")
            << "/var/lib/flatpak/exports/bin/org.mozilla.Thunderbird" << true;
        QTest::newRow("a user's Flatpak application id")
            << "/home/u/.local/share/flatpak/exports/bin/org.mozilla.thunderbird" << true;
        QTest::newRow("another Flatpak application")
            << "/var/lib/flatpak/exports/bin/org.gnome.Geary" << false;
        // The same id outside an exports folder is not matched.
        QTest::newRow("an id outside Flatpak's folder") << "/usr/bin/org.mozilla.Thunderbird" << false;
    }
    void programNames()
    {
        QFETCH(QString, path);
        QFETCH(bool, isProgram);
        QCOMPARE(ProgramPlaces::isProgram(path, QStringLiteral("thunderbird")), isProgram);
    }

    void theDesktopSaysWhetherAnythingOpens_data()
    {
        QTest::addColumn<QString>("address");      // "log" is a text file of the test
        QTest::addColumn<QStringList>("defaults"); // "type=program"; "*" for a desktop that cannot say
        QTest::addColumn<bool>("browserOnPath");
        QTest::addColumn<QString>("browserVariable");
        QTest::addColumn<bool>("opens");
        // A local text file with no default program and no browser has nothing to open it.
        QTest::newRow("a text file, no program at all") << "log" << QStringList() << false << "" << false;
        QTest::newRow("a text file with an editor")
            << "log" << QStringList{"text/plain=vim.desktop"} << false << "" << true;
        // A local file with no default program still opens when a browser is on the PATH.
        QTest::newRow("a text file, a browser to fall back to")
            << "log" << QStringList() << true << "" << true;
        // When the lookup cannot answer, canOpen is expected to assume that something opens.
        QTest::newRow("a desktop that cannot say") << "log" << QStringList{"*"} << false << "" << true;
        QTest::newRow("a web page with a default browser")
            << "https://example.org/" << QStringList{"x-scheme-handler/https=web.desktop"} << false << ""
            << true;
        QTest::newRow("a web page, a browser on the PATH")
            << "https://example.org/" << QStringList() << true << "" << true;
        // $BROWSER alone is enough for a web address.
        QTest::newRow("a web page, $BROWSER")
            << "http://example.org/" << QStringList() << false << "lynx" << true;
        QTest::newRow("a web page, nothing")
            << "https://example.org/" << QStringList() << false << "" << false;
        QTest::newRow("a mail, its program")
            << "mailto:a@example.org" << QStringList{"x-scheme-handler/mailto=mail.desktop"} << false << ""
            << true;
        // A browser does not write mail.
        QTest::newRow("a mail, only a browser")
            << "mailto:a@example.org" << QStringList() << true << "firefox" << false;
    }
    void theDesktopSaysWhetherAnythingOpens()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, defaults);
        QFETCH(bool, browserOnPath);
        QFETCH(QString, browserVariable);
        QFETCH(bool, opens);
        FixtureHome home;
        // A log row writes a real file so the URL is a file URL; other rows parse the address as
        // given.
        const QUrl url =
            address == QLatin1String("log")
                ? QUrl::fromLocalFile(home.write(QStringLiteral("logfile.txt"), "MAIL CHECK\r\n"))
                : QUrl(address);
        // x-www-browser is made an executable in bin, the only folder the Desktop below gets as
        // its PATH.
        if (browserOnPath)
            home.write(QStringLiteral("bin/x-www-browser"), "#!/bin/sh\n", true);
        QStringList asked;
        // The lookup records every type asked for and answers from the row: nullopt for a desktop
        // that cannot say, the text after = for a matching type, otherwise an empty string for no
        // default.
        DesktopHandler::Desktop desktop{[&](const QString &type) -> std::optional<QString> {
                                            asked << type;
                                            if (defaults == QStringList{"*"})
                                                return std::nullopt;
                                            for (const QString &d : defaults)
                                                if (d.section(QLatin1Char('='), 0, 0) == type)
                                                    return d.section(QLatin1Char('='), 1);
                                            return QString();
                                        },
                                        {home.path(QStringLiteral("bin"))},
                                        browserVariable};
        QCOMPARE(DesktopHandler::canOpen(url, desktop), opens);
        // Only the first query is checked: text/plain for local files, x-scheme-handler/ plus the
        // scheme otherwise; later queries may differ.
        QCOMPARE(asked.value(0), url.isLocalFile() ? QStringLiteral("text/plain")
                                                   : QStringLiteral("x-scheme-handler/") + url.scheme());
    }
};

// Runs with a core application only, so the tests need no display.
QTEST_GUILESS_MAIN(TestMailProgram)
#include "tst_mail_program.moc"
