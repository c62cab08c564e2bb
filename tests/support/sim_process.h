// The radio simulator for the serial tests. One that does not start, or a key that cannot
// be typed to it, ends the test with an exception.
#pragma once

#include <signal.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "radio_sim_process.h"

namespace kt4::test {

class SimProcess : public RadioSimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& options) : RadioSimProcess(options, SIGTERM) {
        if (!ok()) throw std::runtime_error("kt4-tool radio-sim did not start or printed no terminal path");
    }

    void press_ptt_by_key() {
        if (!RadioSimProcess::press_ptt_by_key()) throw std::runtime_error("cannot type to radio-sim");
    }
};

}  // namespace kt4::test
