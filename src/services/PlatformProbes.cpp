/*
 * Answers each platform probe with a constant and changes no state.
 */
#include "PlatformProbes.h"

bool Is64BitWindows()
{
  return false;
}

bool IsVistaOrLater()
{
  return false;
}

bool AreThemesActive()
{
  return false;
}

int AllowDropFromLowerIntegrity()
{
  return 1;
}
