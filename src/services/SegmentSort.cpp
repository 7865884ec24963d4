/*
 * Puts numbered segment files into playing order and derives a title for their merge. FromPath
 * splits each path once into a key, CompareSegments works on these keys alone, and the sort yields
 * indexes by which AutoSortSegments rebuilds the list.
 */
#include "SegmentSort.h"

#include "services/PathUtils.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace {

int Sign(int value)
{
  return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

}  // namespace

// "/v/seg-12.ts" gives the name "seg-12.ts", title "seg-12", extension ".ts", prefix "seg-" and
// number 12.
SegmentSortKey SegmentSortKey::FromPath(const QString& path)
{
  SegmentSortKey key;
  key.location = GetFolderOfPath(path);
#ifdef Q_OS_WIN
  const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
#else
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));  // a backslash is part of the name
#endif
  key.name = path.mid(slash + 1);
  const qsizetype dot = key.name.lastIndexOf(QLatin1Char('.'));
  key.title = dot < 0 ? key.name : key.name.left(dot);
  key.extension = dot < 0 ? QString() : key.name.mid(dot);
  qsizetype start = key.title.size();
  while (start > 0 && key.title.at(start - 1) >= QLatin1Char('0') && key.title.at(start - 1) <= QLatin1Char('9'))
    --start;
  key.prefix = key.title.left(start);
  // Saturates instead of wrapping, so an absurdly long run still sorts last.
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (qsizetype i = start; i < key.title.size(); ++i) {
    const uint64_t digit = key.title.at(i).unicode() - u'0';
    // The test comes before the multiplication, so the product cannot wrap; once at the maximum,
    // the number stays there.
    key.number = key.number > (kMax - digit) / 10 ? kMax : key.number * 10 + digit;
  }
  return key;
}

int CompareSegments(const SegmentSortKey& a, const SegmentSortKey& b)
{
  if (a.name == b.name)
    return Sign(a.location.compare(b.location, Qt::CaseSensitive));
  if (a.title == b.title)
    return Sign(a.extension.compare(b.extension, Qt::CaseSensitive));
  // An initialisation segment comes before the media segments.
  if (a.title == QLatin1String("init"))
    return -1;
  if (b.title == QLatin1String("init"))
    return 1;
  // Numbers are comparable only within one series. There "seg2.ts" comes before "seg10.ts", which
  // a comparison by name would reverse.
  if (a.prefix != b.prefix || a.extension != b.extension)
    return Sign(a.name.compare(b.name, Qt::CaseSensitive));
  // "seg1.ts" and "seg01.ts" compare equal here, so the stable sort leaves them in their given
  // order.
  return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
}

std::vector<int> SegmentSortOrder(const std::vector<SegmentSortKey>& keys)
{
  std::vector<int> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return CompareSegments(keys[a], keys[b]) < 0; });
  return order;
}

void AutoSortSegments(QStringList& paths)
{
  std::vector<SegmentSortKey> keys;
  keys.reserve(paths.size());
  for (const QString& path : paths)
    keys.push_back(SegmentSortKey::FromPath(path));
  QStringList sorted;
  sorted.reserve(paths.size());
  for (int index : SegmentSortOrder(keys))
    sorted << paths[index];
  paths = std::move(sorted);
}

QString ProposedMergeTitle(const QString& firstSegment)
{
  QString prefix = SegmentSortKey::FromPath(firstSegment).prefix;
  // "video-001.ts" gives "video"; "001.ts" has no prefix and takes its folder's name.
  while (prefix.endsWith(QLatin1Char('-')))
    prefix.chop(1);
  if (!prefix.isEmpty())
    return prefix;
  return QFileInfo(GetFolderOfPath(firstSegment)).fileName();
}
