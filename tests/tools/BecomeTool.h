#pragma once

#include <cstdio>

#include <unistd.h>

// Replaces this stand-in with the real tool `real` names, given the same
// arguments and standard streams. Returns 127 only when it cannot.
inline int BecomeTool(const char* real, char** argv)
{
  if (!real)
    return 127;
  argv[0] = const_cast<char*>(real);
  ::execv(real, argv);
  std::perror(real);
  return 127;
}
