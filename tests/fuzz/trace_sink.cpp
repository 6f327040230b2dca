// The fuzz targets run the readers without the results pane: their lines go nowhere.
#include <string_view>

#include "shared/results_pane.h"
#include "shared/trace.h"

void AppendResult(unsigned, std::string_view) {}
bool TraceWanted() {
    return false;
}
void TraceMessage(std::string_view) {}
void TraceFormat(const char*, ...) {}
