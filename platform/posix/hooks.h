// What the layers above the host services install into them, so that the services never
// include those layers: the simulator says which thread starts fail, the dialog framework runs
// tasks on its GUI thread and shows
// text files in a window of its own. Until a hook is installed the services go without it.
#pragma once

#include <filesystem>
#include <functional>

namespace platform::posix {

// Asked before each thread start; true makes the start fail as when the OS cannot start one.
using ThreadStartFault = bool (*)();
void set_thread_start_fault(ThreadStartFault fault);
bool thread_start_fails();

// Runs `task` on the GUI thread soon, never waiting for it; false when there is no GUI thread.
using GuiPost = bool (*)(std::function<void()> task);
void set_gui_post(GuiPost post);
bool post_to_gui(std::function<void()> task);

// Shows a text file in a read-only window of the front-end's own (the help, where the host has
// no viewer); false when the front-end shows none or the file cannot be read.
using TextWindow = bool (*)(const std::filesystem::path& file);
void set_text_window(TextWindow show);
bool show_text_window(const std::filesystem::path& file);

}  // namespace platform::posix
