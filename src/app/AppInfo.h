#pragma once

#include <QString>

// Who made the program and which version it is, as the About box, the mail
// subject and the update check show them. The web site and the support
// address are build settings.
inline constexpr const char* kMakerName = "Brindlow";
inline constexpr const char* kAppTitle = "Tessaly";
inline constexpr const char* kAppVersion = TESSALY_VERSION;
inline constexpr int kAppMajorVersion = TESSALY_VERSION_MAJOR;

inline QString MakerName()
{
  return QString::fromLatin1(kMakerName);
}
inline QString AppTitle()
{
  return QString::fromLatin1(kAppTitle);
}
inline QString AppVersion()
{
  return QString::fromLatin1(kAppVersion);
}
inline QString MakerWebSite()
{
  return QStringLiteral(TESSALY_MAKER_SITE);
}
inline QString SupportMail()
{
  return QStringLiteral(TESSALY_SUPPORT_MAIL);
}
