/*
 * Opens files, folders and mail drafts through the desktop, and carries out reveal plans. Paths
 * are turned to "/" separators and cleaned before they are handed on. OpenSourceFolder and
 * OpenDestinationFolder obtain a plan for their paths and pass it to ExecuteRevealPlan, which
 * shows the item or warns the user.
 */
#include "ShellCommands.h"

#include "ui/DesktopLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QUrlQuery>

void ShowInExplorer(const QString& file)
{
  RevealItem(QDir::cleanPath(QDir::fromNativeSeparators(file)));
}

void OpenFolderInExplorer(const QString& folder)
{
  OpenDesktopUrl(QUrl::fromLocalFile(QDir::cleanPath(QDir::fromNativeSeparators(folder))));
}

QUrl BuildMailUrl(const QString& address, const QString& subject, const QString& body)
{
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(address);
  // Encoded so that "&", "#" or "%" in a text cannot cut the message short.
  QString query = QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject));
  if (!body.isEmpty())
    query += QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
  // The query is already encoded and is set as it stands: the subject "A & B" arrives as
  // "subject=A%20%26%20B", so its "&" does not start a new field.
  url.setQuery(query, QUrl::StrictMode);
  return url;
}

void ComposeMail(const QString& address, const QString& subject, const QString& body)
{
  OpenDesktopUrl(BuildMailUrl(address, subject, body));
}

int ExecuteRevealPlan(QWidget* parent, const RevealPlan& plan)
{
  switch (plan.kind) {
    case RevealPlan::kShowFile:
      ShowInExplorer(plan.path);
      return 0;
    case RevealPlan::kOpenFolder:
      OpenFolderInExplorer(plan.path);
      return 0;
    // Leaves the switch for the warning below; the other two kinds return before it.
    case RevealPlan::kMissing:
      break;
  }
  QMessageBox::warning(parent, QCoreApplication::applicationName(), QStringLiteral("Folder/file does not exist!"),
                       QMessageBox::Ok);
  return -1;
}

int OpenSourceFolder(QWidget* parent, const QString& sourcePath)
{
  return ExecuteRevealPlan(parent, PlanRevealSource(sourcePath));
}

int OpenDestinationFolder(QWidget* parent, const QString& outputPath, const QString& sourcePath, bool sameFolderAsInput,
                          const QString& destinationFolder)
{
  return ExecuteRevealPlan(parent, PlanRevealDestination(outputPath, sourcePath, sameFolderAsInput, destinationFolder));
}
