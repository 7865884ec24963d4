#include "Player.h"

#include "desktop/PlayFiles.h"
#include "desktop/UserMessage.h"
#include "settings/AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

QString GetPlayerPath()
{
  return GetPlayerPathIn(AppSettings().ReadAppFolder());
}

QString NoPlayerMessage(const QString& file)
{
  return QStringLiteral(
             "No player was found to play \"%1\".\n\n"
             "Choose a default application for this type of file in the desktop's settings "
             "(\"Open With\" in the file manager), or place the player \"%2\" in the program folder:\n%3")
      .arg(QFileInfo(file).fileName(), QFileInfo(GetPlayerPath()).fileName(),
           QDir::toNativeSeparators(QFileInfo(GetPlayerPath()).absolutePath()));
}

bool PlayFiles(const QStringList& paths, QWidget* parent)
{
  // A player that ends at once with an error says why, without holding up the window.
  QPointer<QWidget> owner(parent);
  const auto failed = [owner](const QString& message) { ShowMessageLater(owner, message); };
  if (paths.isEmpty() || PlayFilesWith(GetPlayerPath(), paths, failed))
    return true;
  // Without this the click would do nothing visible.
  ShowMessage(parent, NoPlayerMessage(paths.constFirst()));
  return false;
}
