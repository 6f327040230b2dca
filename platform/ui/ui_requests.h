// The requests of other processes for this process's windows, one line each.
#pragma once

#include <string_view>

#include "ui/ui_protocol.h"

namespace platform::ui {

protocol::Reply handle_request(std::string_view line);

}  // namespace platform::ui
