// SPDX-License-Identifier: MIT
// The floor of a program's start-up: a static C++ program that does nothing
// (bench/process-rounds times the programs against it).
int main() { return 0; }
