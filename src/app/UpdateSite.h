#pragma once

#include <QString>

// Where the update check looks and where its dialogs point. All on the
// maker's web site (the TESSALY_MAKER_SITE build setting, https unless a
// build names another scheme).

// The site the update document is fetched from. Tests point it at a server
// of their own (for example "http://127.0.0.1:port"); an empty site restores
// the maker's. Set and read on the user-interface thread.
QString UpdateSite();
void SetUpdateSite(const QString& site);

// UpdateSite() + "/tessaly/update.xml".
QString UpdateDocumentUrl();
// The maker's download page and the product's home page. Fixed: never taken
// from the update document, and not moved by SetUpdateSite.
QString DownloadPageUrl();
QString ProductHomeUrl();
