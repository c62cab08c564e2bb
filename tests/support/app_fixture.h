// A context in the state start-up leaves it in (band V defaults decoded, "noname.ch",
// the colour scheme), on a fresh headless platform.
#pragma once

#include "ui/context.h"
#include "headless_platform.h"

namespace kt4::test {

struct AppFixture {
    HeadlessPlatform p;
    AppContext ctx{p};
    AppFixture();
    // Colour scheme values as the colour test sets them.
    void use_colour();
};

}  // namespace kt4::test
