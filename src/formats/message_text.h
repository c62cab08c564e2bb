// Text from outside quoted in kt4-tool's messages: the escapes of platform/message_text.h,
// which the terminal backend's messages share.
#pragma once

#include "platform/message_text.h"

namespace kt4::tool {

using kt4::escaped;
using kt4::in_quotes;

}  // namespace kt4::tool
