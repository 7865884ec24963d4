#include "engine/output/OverwritePolicy.h"

#include <QFileInfo>

#include <algorithm>

#include "services/PathUtils.h"

namespace {

bool IsSeparator(QChar c)
{
#ifdef Q_OS_WIN
  return c == QLatin1Char('/') || c == QLatin1Char('\\');
#else
  return c == QLatin1Char('/');  // a backslash is a letter of a name here
#endif
}

// A dangling link counts: writing through it would create a file elsewhere.
bool PathExists(const QString& path)
{
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

struct PathParts {
  QString folder;
  QString title;
  QString extension;
};

PathParts SplitOutputPath(const QString& path)
{
  qsizetype nameStart = path.size();
  while (nameStart > 0 && !IsSeparator(path[nameStart - 1]))
    --nameStart;
  PathParts parts;
  // Keep a root separator ("/name") so that the join gives the same path back.
  parts.folder = nameStart <= 1 ? path.left(nameStart) : path.left(nameStart - 1);
  const QString name = path.mid(nameStart);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  parts.title = dot >= 0 ? name.left(dot) : name;
  parts.extension = dot >= 0 ? name.mid(dot) : QString();
  return parts;
}

bool IsUsableTitle(const QString& title)
{
  if (title.trimmed().isEmpty())
    return false;
  return !std::any_of(title.begin(), title.end(), IsSeparator);
}

}  // namespace

int StoredOverwritePolicy(int policy)
{
  switch (policy) {
    case OVERWRITE_ALWAYS_NEW_NAME:
    case OVERWRITE_ALWAYS_REPLACE:
    case OVERWRITE_ALWAYS_CANCEL:
      return policy;
    default:
      return OVERWRITE_PROMPT;
  }
}

QString FileExistsQuestion::ExistingPath() const
{
  return JoinPath(folder, title + extension);
}

QString MakeUniqueTitle(const QString& folder, const QString& title, const QString& extension,
                        const OutputExists& exists)
{
  const auto taken = [&exists](const QString& path) { return exists ? exists(path) : PathExists(path); };
  if (!taken(JoinPath(folder, title + extension)))
    return title;
  for (qint64 n = 1;; ++n) {
    const QString candidate = QStringLiteral("%1 (%2)").arg(title).arg(n);
    if (!taken(JoinPath(folder, candidate + extension)))
      return candidate;
  }
}

QString MakeUniquePath(const QString& folder, const QString& title, const QString& extension,
                       const OutputExists& exists)
{
  return JoinPath(folder, MakeUniqueTitle(folder, title, extension, exists) + extension);
}

int ResolveOutputConflict(QString& path, int& policy, const PromptFileExists& prompt, const OutputExists& exists)
{
  const auto taken = [&exists](const QString& p) { return exists ? exists(p) : PathExists(p); };
  if (!taken(path))
    return 0;
  if (policy == OVERWRITE_ALWAYS_REPLACE || policy == OVERWRITE_ALWAYS_CANCEL)
    return 1;
  const QString existingPath = path;
  const PathParts parts = SplitOutputPath(path);
  if (policy == OVERWRITE_ALWAYS_NEW_NAME) {
    path = MakeUniquePath(parts.folder, parts.title, parts.extension, exists);
    return 1;
  }
  while (taken(path)) {
    FileExistsQuestion question{parts.folder, parts.title, parts.extension,
                                MakeUniqueTitle(parts.folder, parts.title, parts.extension, exists)};
    const FileExistsAnswer answer =
        prompt ? prompt(question) : FileExistsAnswer{OVERWRITE_NEW_NAME, question.proposedTitle};
    switch (answer.action) {
      case OVERWRITE_NEW_NAME:
      case OVERWRITE_ALWAYS_NEW_NAME:
        // A blank title or one that leads into another folder would write
        // somewhere the user did not choose: ask again instead.
        if (IsUsableTitle(answer.newTitle)) {
          path = JoinPath(parts.folder, answer.newTitle + parts.extension);
          policy = answer.action;
        }
        break;
      case OVERWRITE_REPLACE:
      case OVERWRITE_CANCEL:
      case OVERWRITE_ALWAYS_REPLACE:
      case OVERWRITE_ALWAYS_CANCEL:
        // The prompt showed the file that existed first: that is the one to
        // replace, not a name typed in an earlier round that exists too.
        path = existingPath;
        policy = answer.action;
        return 1;
      default:
        break;
    }
  }
  return 1;
}

int ResolveOutputConflictWithStore(QString& path, IOverwriteStore& settings, const PromptFileExists& prompt,
                                   int& decision, const OutputExists& exists)
{
  decision = settings.Overwrite();
  const int result = ResolveOutputConflict(path, decision, prompt, exists);
  if (result == 1 && StoredOverwritePolicy(decision) == decision && decision != OVERWRITE_PROMPT)
    settings.SetOverwrite(decision);
  return result;
}
