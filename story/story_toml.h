#pragma once

// The one place this library names toml++. The library links Debian's compiled toml++; the
// fuzz target compiles these sources again with TOML_HEADER_ONLY=1, so that the parser is
// instrumented too.
#include <toml++/toml.h>
