#include "interactive/classroom.h"

#include <cstdio>

#include "interactive/playback.h"

namespace threebody {

namespace {

using Screen = Whereabouts::Screen;

ScreenJump pageOf(int sequence) {
    return {Screen::page, sequence};
}

}  // namespace

std::optional<ScreenJump> walkTarget(const Whereabouts& here, WalkKey key) {
    const int count = here.sequenceCount;
    const bool inSequence = (here.screen == Screen::page || here.screen == Screen::run ||
                             here.screen == Screen::runEnded) &&
                            here.sequence >= 1 && here.sequence <= count;
    switch (key) {
        case WalkKey::title:
            if (here.screen == Screen::title || here.screen == Screen::starting)
                return std::nullopt;
            return ScreenJump{Screen::title, 0};
        case WalkKey::back:
            if (here.screen == Screen::credits && count >= 1)
                return pageOf(count);
            if (!inSequence)
                return std::nullopt;
            if (here.screen != Screen::page)
                return pageOf(here.sequence);
            if (here.sequence == 1)
                return ScreenJump{Screen::title, 0};
            return pageOf(here.sequence - 1);
        case WalkKey::forward:
            if ((here.screen == Screen::title || here.screen == Screen::introduction) && count >= 1)
                return pageOf(1);
            if (!inSequence)
                return std::nullopt;
            if (here.sequence == count)
                return ScreenJump{Screen::credits, 0};
            return pageOf(here.sequence + 1);
    }
    return std::nullopt;
}

long long pausedStepCount(long long stepsPerSecond) {
    if (stepsPerSecond <= 0)
        return 100;
    return (stepsPerSecond + 59) / 60;
}

std::string readoutText(const Whereabouts& here, double simTime, long long stepsPerSecond) {
    std::string text;
    text.reserve(readoutTextMaxBytes);
    writeReadoutText(here, simTime, stepsPerSecond, text);
    return text;
}

void writeReadoutText(const Whereabouts& here, double simTime, long long stepsPerSecond,
                      std::string& out) {
    out.clear();
    switch (here.screen) {
        case Screen::title:
            out.append("title");
            break;
        case Screen::introduction:
            out.append("introduction");
            break;
        case Screen::credits:
            out.append("credits");
            break;
        case Screen::page:
        case Screen::run:
        case Screen::runEnded: {
            char text[96];
            std::snprintf(text, sizeof text, "sequence %d of %d \u00b7 t %.2f of %.2f",
                          here.sequence, here.sequenceCount, simTime, here.endTime);
            out.append(text);
            break;
        }
        case Screen::starting:
            break;
    }
    if (!out.empty())
        out.append(" \u00b7 ");
    appendPaceText(stepsPerSecond, out);
}

std::string heldText(int run) {
    return "run " + std::to_string(run) + " ended; Pause goes on";
}

bool capsLockMatters(const Whereabouts& here) {
    return here.screen == Screen::page || here.screen == Screen::run ||
           here.screen == Screen::runEnded || here.screen == Screen::credits;
}

std::string joinStanding(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        if (!text.empty())
            text += "; ";
        text += part;
    }
    return text;
}

}  // namespace threebody
