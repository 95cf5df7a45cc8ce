// SPDX-License-Identifier: MIT
// A conversion that reaches up into the statement engine: the layer order
// check must refuse it.
#pragma once

#include "records/statements/format.h"
