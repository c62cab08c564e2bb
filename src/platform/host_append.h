// Appending a line to a host file, for the transfer log of the editor and the tool.
#pragma once

#include <string>
#include <string_view>

namespace kt4 {

// Appends `text` with one write(2) in append mode, so that lines from several programs
// (or threads) never mix, and nothing already in the file is ever rewritten. Missing
// directories on the way are made private (0700), as state directories are; the file
// itself gets 0666 less the umask, as any file the user makes. A link is followed; a
// FIFO without a reader fails at once instead of blocking. False with a message in
// `error` (when given) when the text was not written whole.
bool append_to_host_file(const std::string& path, std::string_view text, std::string* error = nullptr);

}  // namespace kt4
