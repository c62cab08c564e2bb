// The terminal widget's control strings. The page has no terminfo database; the widget
// understands what xterm does, so these are xterm-256color's.
#pragma once

#include "platform/terminal/terminfo.h"

namespace kt4 {

TerminalCaps widget_caps();

}  // namespace kt4
