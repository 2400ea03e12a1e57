# `cpack -G DEB` in a build configured for /usr makes vexilo_<version>_<arch>.deb;
# scripts/package does the whole run. Dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexilo)
set(CPACK_PACKAGE_VENDOR "Kestova Corporation")
set(CPACK_PACKAGE_CONTACT "${VEXILO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "spam filter for POP3 mailboxes")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vexilo fetches only the headers of the mail waiting in up to twelve POP3
mailboxes, lists the messages and marks spam by your own rules, then deletes
the marked messages on the server before your mail program downloads them.
.
The package holds the window program, the command line vexilo-cli for
scripts, an example systemd user timer that checks every mailbox, and a
user service that watches IMAP mailboxes and screens mail as it arrives.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEXILO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps sees linked libraries only: the window's platform plug-ins,
# the SVG reader of its pictures and the SQLite driver of the learned score
# are loaded at run time, and the system's public suffix list is preferred to
# the older one built into libpsl.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, libqt6sql6-sqlite")
# The keyring library is linked (shlibdeps finds it); the keyring service it
# talks to is the desktop's own, so only recommended.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "publicsuffix, xdg-utils, gnome-keyring | libkf5wallet-bin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
