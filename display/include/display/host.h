#pragma once

// The seam between the display layer and the machine: the Host interface every host
// implements, and what the driver tells a host of where the demonstration stands. Apart from
// the surface (display.h), so that a host's header needs only this.

#include <array>
#include <cstdint>
#include <string_view>

namespace threebody {

struct DisplayServices;

// Where the demonstration stands, as its driver tells the host. A host's own controls (going
// back and forward, holding a run's end, telling the time) go by it; the program never reads
// it back, and a host that has no such controls ignores it.
struct Whereabouts {
    // The numbers cross to the page's script and into tests: each is fixed here.
    enum class Screen : std::uint8_t {
        starting = 0,
        title = 1,
        introduction = 2,
        page = 3,
        run = 4,
        runEnded = 5,
        credits = 6,
    };
    Screen screen = Screen::starting;
    int sequence = 0;  // on a page, in a run and at its end: 1 to sequenceCount
    int sequenceCount = 0;
    double endTime = 0;  // on a page and in its run: that run's end
    // The current run's time; read only on the program's own thread, at its polls.
    const double* simTime = nullptr;
    // The current run's bodies, read as simTime is: twelve doubles, x of bodies 1-3, then y,
    // x-velocity and y-velocity, as the integration holds them. In a run and at its end, the
    // masses in force and the step size too, for a host that describes or sonifies the run.
    const double* bodyState = nullptr;
    std::array<double, 3> masses{};
    double stepSize = 0;
};

// Thrown by a host at a poll or a wait of the program's thread to show another screen: the
// title, the narration page of a sequence, or the credits. The driver starts its walk again
// there, with the state the walk would have left.
struct ScreenJump {
    Whereabouts::Screen screen = Whereabouts::Screen::title;
    int sequence = 0;
};

// The seam between the layer and the machine: the one interface every host implements, held by
// reference. Nothing above the layer knows which host it runs on. A host overrides what it has
// to do; the defaults do nothing. Keys and the break chord come back into the layer through
// deliverKey and requestBreak.
class Host {
  public:
    virtual ~Host() = default;

    // Switch to the graphics surface: nullptr when the host can, else the reason it cannot. A
    // failure in this layer is a fixed text that names it, nullptr when there is none: the
    // layer allocates nothing, and the error stop prints the text as it is.
    virtual const char* enterGraphics(DisplayServices&) { return nullptr; }
    // Clear the host's text screen (the first clear, before graphics).
    virtual void clearTextScreen() {}
    // Called at every key poll: deliver keys, pace, show the surface if a frame is due.
    virtual void atPoll(DisplayServices&) {}
    // Called by a wait that found the queue empty: block until a key, the break chord or the
    // next frame deadline. Must not spin; a host that can never deliver a key ends the
    // program here (endProgram), as a closed window would.
    virtual void waitForInput(DisplayServices& ds) = 0;
    // Whether a person at a console can answer the closing prompt.
    virtual bool consoleCanAnswerPrompt() const { return false; }
    // The short pause before the closing prompt.
    virtual void pauseBeforeClosingPrompt(DisplayServices&) {}
    // Also show a message where a person will see it (stderr); used by the error stop.
    virtual void reportError(std::string_view) {}
    // Give the display back as it was before the program started.
    virtual void restoreDisplay(DisplayServices&) {}
    // The driver has moved on to another screen (or a run has ended by itself).
    virtual void screenShown(DisplayServices&, const Whereabouts&) {}

  protected:
    Host() = default;
    Host(const Host&) = default;
    Host& operator=(const Host&) = default;
};

}  // namespace threebody
