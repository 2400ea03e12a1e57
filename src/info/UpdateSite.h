#pragma once

#include <QString>
#include <QUrl>

// The maker's web server as the version check sees it: one base address and
// the three documents below it. VEXILO_UPDATE_URL, when set, replaces the
// base address, so a test or a mirror can serve the documents.
namespace UpdateSite {

QString defaultBase();
QString base(); // VEXILO_UPDATE_URL when set and not blank, else defaultBase()

QUrl versionFile();  // first line the latest version, second its date
QUrl releaseNotes(); // rich text (RTF)
QUrl updatePage();   // opened in the browser

} // namespace UpdateSite
