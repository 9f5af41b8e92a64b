// The upgen command line on a given file layer: main hands it the host's,
// tests a double. Prints to standard output and error; returns the exit status.
#pragma once

#include "platform/FileSystem.h"

int RunUpgen(FileSystem &files, int argc, char **argv);
