// upgen: the convert command of the packer's dialog, for build pipelines.
#include "UpgenCommand.h"

int main(int argc, char **argv)
{
  return RunUpgen(HostFileSystem(), argc, argv);
}
