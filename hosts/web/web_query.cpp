// The page's query parameters, read from its address. Browser build only.

#include "web/web_calls.h"
#include "web/web_host.h"

namespace threebody {
namespace {

std::string queryParameter(const char* name) {
    char buffer[32] = {};
    const int found = webQueryParameter(name, buffer, sizeof buffer);
    if (found == 0)
        return {};
    // Longer than any rate or sequence number: kept whole it would not be one either.
    if (found < 0)
        return "(too long)";
    return buffer;
}

}  // namespace

std::string webRateParameter() {
    return queryParameter("rate");
}

std::string webStartParameter() {
    return queryParameter("start");
}

bool webPresenterParameter() {
    return queryParameter("presenter") == "1";
}

std::string webHoldParameter() {
    return queryParameter("hold");
}

bool webDescribeParameter() {
    return queryParameter("describe") == "1";
}

bool webSoundParameter() {
    return queryParameter("sound") == "1";
}

bool webLoopParameter() {
    return queryParameter("loop") == "1";
}

}  // namespace threebody
