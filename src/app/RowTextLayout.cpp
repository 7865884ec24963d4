#include "RowTextLayout.h"

#include <QRegularExpression>

namespace {

const QString kEllipsis = QStringLiteral("\u2026");
const QString kPartSeparator = QStringLiteral(" \u00b7 ");

struct LocationParts {
  QString scheme;  // "https://", empty for a path
  QString head;    // host and port, or the first folder with its leading separator
  QString middle;  // the folders between, empty when none
  QString name;    // the file name, with its query
};

LocationParts SplitLocation(const QString& text)
{
  static const QRegularExpression address(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://)([^/]*)(/.*)?$"));
  LocationParts parts;
  QString rest = text;
  if (const QRegularExpressionMatch match = address.match(text); match.hasMatch()) {
    parts.scheme = match.captured(1);
    parts.head = match.captured(2);
    rest = match.captured(3);
  } else {
    const qsizetype first = text.indexOf(QLatin1Char('/'), text.startsWith(QLatin1Char('/')) ? 1 : 0);
    if (first < 0)
      return LocationParts{{}, {}, {}, text};
    parts.head = text.left(first);
    rest = text.mid(first);
  }
  // The name ends the path; a query's slashes belong to the name.
  const qsizetype query = rest.indexOf(QLatin1Char('?'));
  const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'), query < 0 ? -1 : query);
  if (slash < 0) {
    parts.name = rest;
    return parts;
  }
  parts.middle = rest.left(slash + 1);
  parts.name = rest.mid(slash + 1);
  return parts;
}

}  // namespace

QString ElideLocation(const QString& text, const QFontMetrics& metrics, int width)
{
  if (width <= 0 || metrics.horizontalAdvance(text) <= width)
    return text;
  const LocationParts parts = SplitLocation(text);
  if (parts.head.isEmpty())
    return metrics.elidedText(text, Qt::ElideMiddle, width);
  const bool between = parts.middle.size() > 1;
  const QString joint = between ? QStringLiteral("/") + kEllipsis + QStringLiteral("/") : QStringLiteral("/");
  // The ellipsis stands for the slash after it when room is that short.
  const QString shortJoint = between ? QStringLiteral("/") + kEllipsis : QStringLiteral("/");
  for (const QString& candidate : {parts.scheme + parts.head + joint + parts.name, parts.head + joint + parts.name,
                                   parts.head + shortJoint + parts.name}) {
    if (metrics.horizontalAdvance(candidate) <= width)
      return candidate;
  }
  // The host stays whole while the name keeps a useful part of itself.
  const QString lead = parts.head + shortJoint;
  const int room = width - metrics.horizontalAdvance(lead);
  if (room >= metrics.horizontalAdvance(parts.name.left(4) + kEllipsis))
    return lead + metrics.elidedText(parts.name, Qt::ElideMiddle, room);
  return metrics.elidedText(parts.head + joint + parts.name, Qt::ElideMiddle, width);
}

QStringList StatusLines(const QString& status, const QFontMetrics& metrics, int width)
{
  if (status.isEmpty())
    return {};
  if (metrics.horizontalAdvance(status) <= width)
    return {status};
  QStringList parts = status.split(kPartSeparator);
  const auto fit = [&metrics, width](const QString& line) {
    return metrics.horizontalAdvance(line) <= width ? line : metrics.elidedText(line, Qt::ElideRight, width);
  };
  if (parts.size() == 1)
    return {fit(status)};
  // The first line takes what follows the state while it fits; the last part
  // (the time left, the size recorded) always starts the second.
  QString first = parts.takeFirst();
  const QString last = parts.takeLast();
  while (!parts.isEmpty() && metrics.horizontalAdvance(first + kPartSeparator + parts.first()) <= width)
    first += kPartSeparator + parts.takeFirst();
  QString second = last;
  while (!parts.isEmpty() && metrics.horizontalAdvance(parts.last() + kPartSeparator + second) <= width)
    second = parts.takeLast() + kPartSeparator + second;
  return {fit(first), fit(second)};
}

int DetailWidth(const RowDetail& detail, const QFontMetrics& metrics)
{
  return (detail.glyph ? kDetailGlyphRoom : 0) + metrics.horizontalAdvance(detail.text);
}

QList<QList<RowDetail>> PackDetails(const QList<RowDetail>& details, const QFontMetrics& metrics, int width, int most)
{
  QList<QList<RowDetail>> lines;
  int used = 0;
  for (RowDetail detail : details) {
    if (detail.text.isEmpty())
      continue;
    const int needed = DetailWidth(detail, metrics);
    if (!lines.isEmpty() && used + kDetailGap + needed <= width) {
      lines.last() << detail;
      used += kDetailGap + needed;
      continue;
    }
    if (lines.size() == most)
      break;
    if (needed > width) {
      const int room = std::max(0, width - (detail.glyph ? kDetailGlyphRoom : 0));
      detail.text = metrics.elidedText(detail.text, Qt::ElideRight, room);
    }
    lines.append(QList<RowDetail>{detail});
    used = DetailWidth(detail, metrics);
  }
  return lines;
}
