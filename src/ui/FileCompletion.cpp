/*
 * Attaches a popup completer over a file system model to an edit; the completer is a child of the
 * edit and goes with it.
 */
#include "FileCompletion.h"

#include "PlainFileSystemModel.h"

#include <QCompleter>
#include <QDir>
#include <QLineEdit>

bool EnableAutoComplete(QLineEdit* edit, int flags)
{
  if (!edit)
    return false;
  auto* completer = new QCompleter(edit);
  // Completing a typed path reads folders; it never opens a file.
  auto* model = new CPlainFileSystemModel(completer);
  model->setOptions(QFileSystemModel::DontWatchForChanges);
  QDir::Filters filter = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
  // Folders stay listed for kCompleteFilesOnly as well, since a path is completed through them;
  // flags 0 and 1 therefore give the same filter.
  if (flags != kCompleteFoldersOnly)
    filter |= QDir::Files;
  model->setFilter(filter);
  model->setRootPath(QString());
  completer->setModel(model);
  completer->setCompletionMode(QCompleter::PopupCompletion);
#ifdef Q_OS_WIN
  completer->setCaseSensitivity(Qt::CaseInsensitive);
#endif
  edit->setCompleter(completer);
  return true;
}
