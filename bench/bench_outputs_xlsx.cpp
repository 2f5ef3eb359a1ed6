// The xlsx cases of bench_outputs (see bench_outputs.cpp).

#include "BenchDatabase.h"
#include "OutputsBench.h"
