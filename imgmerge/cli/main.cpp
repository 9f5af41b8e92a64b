// imgmerge: the image assembler's picks and merge button, for build pipelines.
#include "ImgmergeCommand.h"

int main(int argc, char **argv)
{
  return RunImgmerge(HostFileSystem(), argc, argv);
}
