// A component test: a fresh machine, the tool's globals at their start-up state, a main dialog for
// the results pane, scripted message boxes and a listener on the debugger output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "app/shared_state.h"
#include "platform/debug_output.h"
#include "shared/app_state.h"
#include "shared/settings.h"
#include "support/scripted_boxes.h"
#include "support/temp_machine.h"

namespace kelvo_test {

class ComponentTest : public ::testing::Test {
protected:
    ComponentTest() {
        ResetSharedState();
        g_MainDlg = &dialog_;
        SetDefaultSettings(&g_Settings);
        debug_ = platform::debug::Listener::start();
    }
    ~ComponentTest() override { ResetSharedState(); }

    // The debugger lines written so far: a line is queued before its write returns.
    std::vector<std::string> traced() {
        std::vector<std::string> lines;
        while (auto line = debug_->next(0)) lines.push_back(line->text);
        return lines;
    }
    // The same lines without the program's prefix and the line end: the texts traced.
    std::vector<std::string> trace_texts() {
        const std::string prefix = "kelvo.exe: ";
        std::vector<std::string> lines;
        for (auto& line : traced()) {
            if (line.starts_with(prefix)) line.erase(0, prefix.size());
            if (line.ends_with("\r\n")) line.resize(line.size() - 2);
            lines.push_back(line);
        }
        return lines;
    }
    // Of the texts traced, those that start with one of `markers`, each as its marker: the order
    // of a few chosen lines among all the others.
    std::vector<std::string> traced_markers(const std::vector<std::string>& markers) {
        std::vector<std::string> found;
        for (const auto& text : trace_texts())
            for (const auto& marker : markers)
                if (text.starts_with(marker)) {
                    found.push_back(marker);
                    break;
                }
        return found;
    }
    std::vector<std::string> pane() { return dialog_.ResultsList()->lines_from(0); }

    TempMachine machine_;
    CMainDlg dialog_;
    ScriptedBoxes boxes_;
    std::unique_ptr<platform::debug::Listener> debug_;
};

}  // namespace kelvo_test
