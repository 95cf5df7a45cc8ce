// SPDX-License-Identifier: MIT
// The record layer: every line that a program shows or reads is one statement
// made of a begin operation, one transfer per item and end_statement.
//
//   records::begin_write({54, IOUT, "('1 SOLUTION OF HILBERT MATRICES BY')"});
//   records::end_statement();
//
// A condition the layer cannot handle ends the run with the failure report
// (exit code 255); none of these operations returns an error to its caller.
//
// The programs include this header alone; it gathers the statements, the
// call chain and the start and the ends of a run from the layer's folders.
#pragma once

#include "records/run/report.h"
#include "records/run/routine.h"
#include "records/statements/statement.h"
