// Placeholder until the subcommand lands.
#include <cstdio>
#include "commands.h"
namespace kt4::tool {
int cmd_report(int, char**) { std::fprintf(stderr, "kt4-tool: not available in this build\n"); return 2; }
}  // namespace kt4::tool
