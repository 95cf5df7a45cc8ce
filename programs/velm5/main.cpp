// SPDX-License-Identifier: MIT
// The program VELM5: its main routine.
#include "programs/velm5/configuration.h"

int main(int argc, char** argv) { VELM5(argc, argv); }
