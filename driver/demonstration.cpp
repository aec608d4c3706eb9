#include "driver/demonstration.h"

#include <charconv>

#include "driver/screen_layout.h"
#include "presentation/catalogue.h"
#include "presentation/program_state.h"
#include "presentation/run_loop.h"
#include "presentation/screens.h"
#include "presentation/sequence_setup.h"

namespace threebody {

namespace {

// Where a demonstration started at sequence first stands after sequences 1 to first - 1: their
// masses and world window carry over, as nothing restores them between sequences.
void carryOverTo(DisplayServices& ds, ProgramState& ps, const Catalogue& catalogue, int first) {
    checkBreak(ds);
    ps.dynamics.masses = massesInForce(catalogue, first - 1);
    checkBreak(ds);
    ps.sequenceNumber = static_cast<double>(first);
    checkBreak(ds);
    ps.viewScale = viewScaleInForce(catalogue, first - 1);
    if (ps.viewScale != ScreenLayout::startViewScale) {
        const float half = static_cast<float>(ps.viewScale);
        checkBreak(ds);
        setWorldWindow(ds, -half, -half, half, half);
    }
}

void runAll(DisplayServices& ds, ProgramState& ps, const DemonstrationOptions& options,
            const RunStartHook& atRunStart) {
    // The state arrays come zeroed with ps; the screen is made once.
    setUpScreen(ds, ps);
    const Catalogue& catalogue = options.catalogue;
    const auto count = static_cast<int>(catalogue.sequences.size());
    const int first = options.firstSequence.value_or(0);
    if (first >= 1 && first <= count) {
        carryOverTo(ds, ps, catalogue, first);
    } else {
        showTitleScreen(ds);

        checkBreak(ds);
        ps.dynamics.masses = {0.5, 0.5, 0.5};
        checkBreak(ds);
        ps.sequenceNumber = 1.0;

        if (catalogue.hasIntroduction)
            showIntroductionPage(ds, catalogue.introduction);
    }
    showInstructionPanel(ds);

    // sequenceNumber only ever holds small whole numbers, so the exact tests are safe.
    for (;;) {
        checkBreak(ds);
        setUpSequence(ds, ps, catalogue, ps.sequenceNumber);
        if (atRunStart)
            atRunStart(ds, static_cast<int>(ps.sequenceNumber));
        runSequence(ds, ps);
        checkBreak(ds);
        ps.sequenceNumber = ps.sequenceNumber + 1.0;
        checkBreak(ds);
        if (ps.sequenceNumber >= static_cast<double>(count + 1))
            break;
    }

    showCreditsScreen(ds);
    checkBreak(ds);
    endProgram(ds);
}

}  // namespace

int runDemonstration(DisplayServices& ds, const DemonstrationOptions& options,
                     const RunStartHook& atRunStart) {
    // Created once, before anything is shown; every slot starts at 0.
    ProgramState ps{};
    try {
        runAll(ds, ps, options, atRunStart);
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return 0;
}

std::optional<int> parseFirstSequence(std::string_view text, int last) {
    // from_chars alone would take a sign; only digits are a sequence number.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size() || n < 1 || n > last)
        return std::nullopt;
    return n;
}

}  // namespace threebody
