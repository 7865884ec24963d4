#include "AddressList.h"

#include "services/TextFormat.h"

#include <QRegularExpression>

AddressLines ReadAddressLines(const QString& text)
{
  AddressLines lines;
  for (QString line : text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts)) {
    line = line.trimmed();
    if (line.isEmpty())
      continue;
    if (const QString problem = WebAddressProblem(line); !problem.isEmpty())
      lines.refused << QStringLiteral("%1: %2").arg(line, problem);
    else if (!lines.addresses.contains(line))
      lines.addresses << line;
  }
  return lines;
}

bool HeadersFromFields(const QString& userAgent, const QString& referer, const QString& cookie, RequestHeaders& headers,
                       QString& error)
{
  headers.clear();
  const std::pair<const char*, QString> fields[] = {
      {"User-Agent", userAgent.trimmed()}, {"Referer", referer.trimmed()}, {"Cookie", cookie.trimmed()}};
  for (const auto& [name, value] : fields) {
    if (value.isEmpty())
      continue;
    RequestHeader header;
    if (!ParseRequestHeader(QStringLiteral("%1: %2").arg(QLatin1String(name), value), header, error))
      return false;
    headers << header;
  }
  return true;
}

int64_t ParseRecordDuration(const QString& text)
{
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return 0;
  static const QRegularExpression pattern(QStringLiteral("^\\d+(:\\d{1,2}){0,2}$"));
  if (!pattern.match(trimmed).hasMatch())
    return -1;
  const int64_t ms = ParseTimecode(trimmed);
  return ms > 0 ? ms : -1;
}
