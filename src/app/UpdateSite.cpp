/*
 * Builds the addresses for the update check and the maker's pages; only the update document
 * follows the override kept in SiteOverride, which starts empty.
 */
#include "UpdateSite.h"

#include "AppInfo.h"

namespace {

QString& SiteOverride()
{
  static QString site;
  return site;
}

QString WithoutTrailingSlash(QString site)
{
  // A loop, so that "host//" also ends as "host" and the appended path adds the only slash.
  while (site.endsWith(QLatin1Char('/')))
    site.chop(1);
  return site;
}

}  // namespace

QString UpdateSite()
{
  return WithoutTrailingSlash(SiteOverride().isEmpty() ? MakerWebSite() : SiteOverride());
}

void SetUpdateSite(const QString& site)
{
  SiteOverride() = site;
}

QString UpdateDocumentUrl()
{
  return UpdateSite() + QStringLiteral("/tessaly/update.xml");
}

QString DownloadPageUrl()
{
  return WithoutTrailingSlash(MakerWebSite()) + QStringLiteral("/tessaly/download.html");
}

QString ProductHomeUrl()
{
  return WithoutTrailingSlash(MakerWebSite()) + QStringLiteral("/tessaly");
}
