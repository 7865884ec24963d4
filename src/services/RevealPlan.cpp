/*
 * Decides what to show for a row by looking at the disk, without opening anything. Both planners
 * prefer an existing file, then hand one folder to OpenFolderOrMissing, which reports it as
 * missing if it is not there.
 */
#include "RevealPlan.h"

#include "PathUtils.h"

#include <QFileInfo>

namespace {

bool IsFile(const QString& path)
{
  return !path.isEmpty() && QFileInfo(path).isFile();
}

bool IsFolder(const QString& path)
{
  return !path.isEmpty() && QFileInfo(path).isDir();
}

RevealPlan OpenFolderOrMissing(const QString& folder)
{
  if (IsFolder(folder))
    return {RevealPlan::kOpenFolder, folder};
  return {RevealPlan::kMissing, folder};
}

}  // namespace

RevealPlan PlanRevealSource(const QString& sourcePath)
{
  if (IsFile(sourcePath))
    return {RevealPlan::kShowFile, sourcePath};
  return OpenFolderOrMissing(GetFolderOfPath(sourcePath));
}

RevealPlan PlanRevealDestination(const QString& outputPath, const QString& sourcePath, bool sameFolderAsInput,
                                 const QString& destinationFolder)
{
  if (IsFile(outputPath))
    return {RevealPlan::kShowFile, outputPath};
  // Only one folder is tried: an output path whose folder is gone gives kMissing, even if the
  // source's folder exists.
  QString folder;
  if (!outputPath.isEmpty())
    folder = GetFolderOfPath(outputPath);
  else if (sameFolderAsInput)
    folder = GetFolderOfPath(sourcePath);
  else
    folder = destinationFolder;
  return OpenFolderOrMissing(folder);
}
