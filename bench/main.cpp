// threebody-bench: the Google Benchmark figures, or with --check-budgets the budgets, each
// a ratio measured in this one process.

#include <benchmark/benchmark.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <iostream>
#include <string>

#include "budgets.h"

namespace {

constexpr const char* usageHint =
    "Usage: threebody-bench [benchmark options]\n"
    "       threebody-bench --check-budgets [--rounds N] [--render-program PATH] "
    "[--busy-machine]";

int badInput(const std::string& problem) {
    std::cerr << "threebody-bench: " << problem << '\n' << usageHint << '\n';
    return 2;
}

// CLI11 words some errors as several lines; one is reported.
std::string firstLine(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

}  // namespace

int main(int argc, char** argv) {
    // Google Benchmark takes its own --benchmark_... options out of argv; the rest are ours.
    const int given = argc;
    benchmark::Initialize(&argc, argv);

    threebody::bench::BudgetOptions options;
    CLI::App app{"The benchmark figures, or the budgets", "threebody-bench"};
    app.set_help_flag();  // Google Benchmark has answered --help already
    CLI::Option* budgets = app.add_flag("--check-budgets")->description("Check the budgets");
    app.add_option("--rounds", options.rounds, "Rounds of the measurements, 1-1000")
        ->transform(CLI::Validator(
            [](std::string& s) -> std::string {
                // Only plain digits, left without leading zeros: CLI11 alone would take a
                // sign, a fraction or 0x, and read 010 as octal.
                int n = 0;
                const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
                if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos ||
                    ec != std::errc{} || end != s.data() + s.size())
                    return "'" + s + "' is not a whole number 1-1000";
                s = std::to_string(n);
                return {};
            },
            ""))
        ->check(CLI::Range(1, 1000).description(""))
        ->needs(budgets);
    app.add_flag("--busy-machine", options.busyMachine,
                 "Allow each time ratio three times its budget")
        ->needs(budgets);
    app.add_option("--render-program", options.renderProgram,
                   "The program whose peak memory is checked")
        ->needs(budgets);
    for (CLI::Option* opt : app.get_options())
        opt->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return badInput(firstLine(e.what()));
    }

    if (app.count("--check-budgets") > 0) {
        if (argc != given)
            return badInput("--check-budgets takes no benchmark options");
        return threebody::bench::checkBudgets(options, std::cout);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
