#pragma once

#include <ostream>
#include <string>

namespace threebody::bench {

struct BudgetOptions {
    // Rounds of the interleaved measurements; each figure is the fastest round.
    int rounds = 7;
    // The program whose peak memory is checked while it renders and records the last run;
    // none when empty.
    std::string renderProgram;
    // On a machine that other work keeps busy (the test suite, a parallel build): each time
    // ratio is allowed three times its budget, so that only a gross regression fails. Memory
    // and file sizes keep their budgets.
    bool busyMachine = false;
};

// Measures every budget in this one process and prints one line per budget. Returns 0 when
// all are met, 1 when one is missed or a measurement went wrong.
int checkBudgets(const BudgetOptions& options, std::ostream& out);

}  // namespace threebody::bench
