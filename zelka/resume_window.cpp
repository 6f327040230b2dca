/*
 * Either resume event reruns InitProcessorRecords; the callback returns nothing, so a failure is
 * reported through the last error as ZELKA_ERROR_INIT.
 */
#include "resume_window.h"

#include "platform/os.h"
#include "processor_records.h"
#include "zelka.h"

ResumeWatcher::ResumeWatcher()
    : watch_([](std::uint32_t event) {
          if (event != platform::power::PBT_APMRESUMECRITICAL &&
              event != platform::power::PBT_APMRESUMESUSPEND)
              return;
          if (!InitProcessorRecords()) platform::os::set_last_error(ZELKA_ERROR_INIT);
      }) {}
