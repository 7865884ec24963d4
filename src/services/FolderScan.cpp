/*
 * Walks a folder tree depth first and collects matching files into one shared list. ScanFolder
 * checks its arguments, builds the filter once and normalizes the path; ScanInto then recurses
 * with the same filter, cancel flag and list.
 */
#include "FolderScan.h"

#include "PlaylistFile.h"
#include "services/FileNameFilter.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A null pointer means the scan cannot be canceled.
bool Canceled(const std::atomic<bool>* cancel)
{
  return cancel && cancel->load(std::memory_order_relaxed);
}

void ScanInto(const QString& folder, const CFileNameFilter& filter, bool subfolders, const std::atomic<bool>* cancel,
              QStringList& found)
{
  const QDir dir(folder);
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  QStringList folders;
  for (const QFileInfo& entry : entries) {
    if (Canceled(cancel))
      return;
    if (entry.isDir()) {
      // Folders are set aside and entered after the loop, which puts a folder's own files first.
      if (subfolders && !entry.isSymLink())
        folders << entry.absoluteFilePath();
      continue;
    }
    // Only the bare name is tested, so a playlist must pass the filter itself before its entries
    // are added.
    if (filter.Matches(entry.fileName()))
      found << ExpandInputPath(entry.absoluteFilePath());
  }
  for (const QString& sub : folders) {
    if (Canceled(cancel))
      return;
    ScanInto(sub, filter, subfolders, cancel, found);
  }
}

}  // namespace

QStringList ScanFolder(const QString& folder, const QString& filter, bool subfolders, const std::atomic<bool>* cancel)
{
  QStringList found;
  const CFileNameFilter nameFilter(filter);
  if (nameFilter.IsEmpty() || folder.isEmpty() || !QFileInfo(folder).isDir())
    return found;
  ScanInto(QDir::cleanPath(QDir::fromNativeSeparators(folder)), nameFilter, subfolders, cancel, found);
  return found;
}
