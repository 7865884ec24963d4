/*
 * Decides whether a check is due, and carries one out by fetching an XML document and comparing
 * its version with the current one. RunUpdateCheck drives the rest: CHttpClient gets the text,
 * ReadUpdateDocument fills the info, and ParseVersion and CompareVersions settle the result. The
 * info object carries both input and outcome, so url, elementName and currentVersion must be set
 * beforehand.
 */
#include "UpdateCheck.h"

#include "HttpClient.h"

#include <QDateTime>

#include <pugixml.hpp>

namespace {

int VersionPart(const QString& part)
{
  // Being -1, an "x" sorts below every number: "7.x" is older than "7.0".
  if (part == QStringLiteral("x"))
    return -1;
  int value = 0;
  for (QChar c : part) {
    if (!c.isDigit() || c.unicode() > 127)
      break;
    // Saturates instead of overflowing on absurdly long numbers.
    value = value > 200000000 ? value : value * 10 + (c.unicode() - '0');
  }
  return value;
}

// The first text or CDATA content of the element.
QString ElementText(const pugi::xml_node& element)
{
  // The parser drops text made only of white space, so CDATA on an indented line of its own is
  // still found. A missing element has no children and gives an empty string.
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      return QString::fromUtf8(child.value());
  }
  return {};
}

}  // namespace

bool IsUpdateCheckDue(qint64 now, qint64 last, int days)
{
  if (days < 0)
    return false;
  if (days == 0)
    return true;
  // Compares dates, not hours: a check at 23:59 is followed by one due at 00:00. A clock set back
  // to an earlier day also makes it due.
  if (days == 1)
    return QDateTime::fromSecsSinceEpoch(now).date() != QDateTime::fromSecsSinceEpoch(last).date();
  const qint64 elapsed = now - last;
  // Whole days only: with days 2, 172799 seconds count as 1 day and are not enough, 172800 are.
  return elapsed >= 0 && elapsed / 86400 >= days;
}

VersionParts ParseVersion(const QString& text)
{
  QString compact = text.trimmed();
  compact.remove(QLatin1Char(' '));
  const QStringList parts = compact.split(QLatin1Char('.'));
  auto part = [&parts](int index) { return index < parts.size() ? VersionPart(parts[index]) : 0; };
  return VersionParts{part(0), part(1), part(2)};
}

int CompareVersions(const VersionParts& a, const VersionParts& b)
{
  // The first differing part decides, as a number: 7.10.0 is newer than 7.9.5.
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}}) {
    if (x != y)
      return x > y ? 1 : -1;
  }
  return 0;
}

int ReadUpdateDocument(const QString& text, CUpdateInfo& info)
{
  // Already decoded: the encoding named by the declaration no longer applies.
  const QByteArray buffer = text.toUtf8();
  pugi::xml_document document;
  if (!document.load_buffer(buffer.constData(), size_t(buffer.size()), pugi::parse_default, pugi::encoding_utf8))
    return -1;
  const pugi::xml_node updates = document.child("Updates");
  if (!updates)
    return -1;
  const pugi::xml_node application = updates.child(info.elementName.toUtf8().constData());
  if (!application)
    return -1;
  const QString version = QString::fromUtf8(application.attribute("Version").value());
  if (version.isEmpty())
    return -1;
  // The URL element is tried only when DownloadURL is absent; an empty DownloadURL is still taken.
  pugi::xml_node download = application.child("DownloadURL");
  if (!download)
    download = application.child("URL");
  if (!download)
    return -1;
  // Nothing is written before every required item has been found, so a failed read leaves info as
  // it was.
  info.latestVersion = version;
  info.level = application.attribute("Level").as_int(0);
  info.downloadUrl = ElementText(download);
  info.description = ElementText(application.child("Description"));
  // Replaces the two characters backslash and n, not a real line break.
  info.description.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
  return 0;
}

void RunUpdateCheck(CUpdateInfo& info, const std::atomic<int>* cancel)
{
  info.result = CUpdateInfo::kNone;
  info.error = 0;
  info.untrustedCertificate = false;
  CHttpClient client(cancel);
  client.Config().reload = true;
  client.Config().noCache = true;
  QString text;
  // The document is read only after a successful fetch. If just the reading fails,
  // CertificateRejected is false.
  if (client.GetText(info.url, text) != CHttpClient::kOk || ReadUpdateDocument(text, info) != 0) {
    info.error = -1;
    info.untrustedCertificate = client.CertificateRejected();
    return;
  }
  const int order = CompareVersions(ParseVersion(info.latestVersion), ParseVersion(info.currentVersion));
  info.result = order > 0    ? CUpdateInfo::kNewerVersion
                : order == 0 ? CUpdateInfo::kSameVersion
                             : CUpdateInfo::kServerOlder;
}
