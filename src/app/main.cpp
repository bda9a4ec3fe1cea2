// SPDX-License-Identifier: GPL-2.0-or-later
// The program's entry: hands the host's environment and command tail to the run.
#include "app/app.h"

int main(int argc, char** argv) { return skav::RunProgram(argc, argv); }
