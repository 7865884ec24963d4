// A player that cannot play: it names the file on its error output and
// exits at once with code 3, as a player without an audio device does.
#include <cstdio>

int main(int argc, char** argv)
{
  std::fprintf(stderr, "opening %s\n", argc > 1 ? argv[1] : "(nothing)");
  std::fprintf(stderr, "fatal: no audio output device\n");
  return 3;
}
