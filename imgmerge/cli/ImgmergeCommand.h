// The imgmerge command line on a given file layer: main hands it the host's,
// tests a double. Prints to standard output and error; returns the exit status.
#pragma once

#include "platform/FileSystem.h"

int RunImgmerge(FileSystem &files, int argc, char **argv);
