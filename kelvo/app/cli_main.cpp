// kelvo-cli: the monitor and the workload test of kelvo for scripts, on the machine named by
// KELVO_MACHINE (else the user's own).
#include "app/cli_options.h"
#include "app/cli_run.h"

int main(int argc, char** argv) {
    auto parsed = ParseCliOptions(argc, argv);
    return parsed.options ? RunCli(*parsed.options) : parsed.exit_status;
}
