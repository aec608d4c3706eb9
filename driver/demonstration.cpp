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

using Screen = Whereabouts::Screen;

// Tells the host where the walk now stands.
void announce(DisplayServices& ds, Whereabouts& where, Screen screen, int sequence = 0,
              double endTime = 0.0) {
    where.screen = screen;
    where.sequence = sequence;
    where.endTime = endTime;
    ds.host.screenShown(ds, where);
}

// Shows the demonstration from start (the title, a sequence's narration page or the credits) to
// its credits. Returns only to go round again, with DemonstrationOptions::loop.
void runAll(DisplayServices& ds, ProgramState& ps, const DemonstrationOptions& options,
            ScreenJump start) {
    // The state arrays come zeroed with ps; the screen is made once per walk.
    setUpScreen(ds, ps);
    const Catalogue& catalogue = options.catalogue;
    const auto count = static_cast<int>(catalogue.sequences.size());
    Whereabouts where;
    where.sequenceCount = count;
    where.simTime = &ps.simTime;
    where.bodyState = ps.dynamics.state.data();
    announce(ds, where, Screen::starting);
    const int first = start.screen == Screen::page ? start.sequence : 0;
    const bool toCredits = start.screen == Screen::credits && count >= 1;
    if (toCredits) {
        carryOverTo(ds, ps, catalogue, count);
    } else if (first >= 1 && first <= count) {
        carryOverTo(ds, ps, catalogue, first);
    } else {
        announce(ds, where, Screen::title);
        showTitleScreen(ds);

        checkBreak(ds);
        ps.dynamics.masses = {0.5, 0.5, 0.5};
        checkBreak(ds);
        ps.sequenceNumber = 1.0;

        if (catalogue.hasIntroduction) {
            announce(ds, where, Screen::introduction);
            showIntroductionPage(ds, catalogue.introduction);
        }
    }
    showInstructionPanel(ds);

    // sequenceNumber only ever holds small whole numbers, so the exact tests are safe.
    while (!toCredits) {
        checkBreak(ds);
        const int n = static_cast<int>(ps.sequenceNumber);
        const SequenceRecord* record = findSequence(catalogue, ps.sequenceNumber);
        announce(ds, where, Screen::page, n, record != nullptr ? record->endTime : 0.0);
        setUpSequence(ds, ps, catalogue, ps.sequenceNumber);
        where.masses = {ps.dynamics.masses.m1, ps.dynamics.masses.m2, ps.dynamics.masses.m3};
        where.stepSize = ps.dynamics.stepSize;
        announce(ds, where, Screen::run, n, ps.endTime);
        runSequence(ds, ps);
        // Only a run whose time has passed its end may be held there; "n" goes straight on.
        if (ps.runKey != "n")
            announce(ds, where, Screen::runEnded, n, ps.endTime);
        checkBreak(ds);
        ps.sequenceNumber = ps.sequenceNumber + 1.0;
        checkBreak(ds);
        if (ps.sequenceNumber >= static_cast<double>(count + 1))
            break;
    }

    announce(ds, where, Screen::credits);
    showCreditsScreen(ds);
    checkBreak(ds);
    if (!options.loop)
        endProgram(ds);
}

// The first walk's start, as the options give it.
ScreenJump firstStart(const DemonstrationOptions& options) {
    const auto count = static_cast<int>(options.catalogue.sequences.size());
    const int first = options.firstSequence.value_or(0);
    if (first >= 1 && first <= count)
        return {Screen::page, first};
    return {Screen::title, 0};
}

}  // namespace

int runDemonstration(DisplayServices& ds, const DemonstrationOptions& options) {
    ScreenJump start = firstStart(options);
    for (;;) {
        // Created before anything of a walk is shown; every slot starts at 0. A walk started
        // again (by a host's jump, or a loop past the credits) starts from a fresh one, so
        // that what carries over is only what carryOverTo gives.
        ProgramState ps{};
        try {
            runAll(ds, ps, options, start);
            start = {Screen::title, 0};
        } catch (const ProgramEnd& end) {
            return end.status;
        } catch (const ScreenJump& jump) {
            start = jump;
        }
    }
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
