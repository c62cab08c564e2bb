// The transfer log as kt4-tool writes it: one line per transfer from any of its threads;
// a log that cannot be written is warned about once and never stops a transfer. With
// --json the same line goes to standard output too.
#pragma once

#include <mutex>
#include <string>

#include "radio/operator_io.h"
#include "transfer/transfer_log.h"

namespace kt4::tool {

class ToolLog {
public:
    ToolLog(OperatorIo& io, bool json);
    void write(const TransferRecord& record);

private:
    OperatorIo& io_;
    bool json_;
    std::string path_;
    std::mutex mutex_;
    bool warned_ = false;
};

}  // namespace kt4::tool
