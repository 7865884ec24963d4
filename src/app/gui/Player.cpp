#include "Player.h"

#include "app/AppSettings.h"
#include "services/gui/PlayFiles.h"

QString GetPlayerPath()
{
  return GetPlayerPathIn(AppSettings().ReadAppFolder());
}

void PlayFiles(const QStringList& paths)
{
  if (!paths.isEmpty())
    PlayFilesWith(GetPlayerPath(), paths);
}
