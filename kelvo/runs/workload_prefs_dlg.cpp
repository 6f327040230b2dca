#include "runs/workload_prefs_dlg.h"

#include <cstdio>

#include "hw/processor_check.h"
#include "platform/debug_output.h"
#include "platform/ui/message_box.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "runs/workload_levels.h"

namespace {

using namespace platform::ui;

constexpr std::uint32_t Rows = 12, Columns = 3;

int Box(std::uint32_t row, std::uint32_t column) {
    return IDC_LEVEL_FIRST + static_cast<int>(3 * row + column);
}

bool IsDunmar() {
    std::uint32_t family_model = g_ProcessorInfo.CPUSignature & 0xFF0;
    return family_model == 0x6F0 || family_model == 0x660;
}

void SetAllSelected(std::uint32_t value) {
    for (std::uint32_t r = 0; r < g_LevelCount; ++r)
        for (auto& cell : WorkloadLevelTable[r].Selected) cell = value;
}

}  // namespace

CWorkloadPrefsDlg::CWorkloadPrefsDlg() : Dialog(WorkloadPrefsDialogTemplate()) {
    auto command = [this](int id, void (CWorkloadPrefsDlg::*handler)()) {
        route(MessageKind::Command, id, [this, handler](const Message&) { (this->*handler)(); });
    };
    route(MessageKind::InitDialog, -1, [this](const Message&) { OnInitDialog(); });
    command(IDC_SELECT_ALL, &CWorkloadPrefsDlg::OnSelectAll);
    command(IDC_CLEAR_ALL, &CWorkloadPrefsDlg::OnClearAll);
    command(kIdOk, &CWorkloadPrefsDlg::OnOK);
}

void CWorkloadPrefsDlg::OnInitDialog() {
    set_check(TestOrder == 1 ? IDC_ORDER_PER_CORE : IDC_ORDER_PER_LEVEL, 1);
    set_check(IDC_CYCLE_INFINITELY, CycleTestInfinitely ? 1 : 0);
    set_check(IDC_IDLE_BETWEEN, IdleBetweenWorkloads ? 1 : 0);
    bool dual = g_ProcessorInfo.DualCore != 0;
    if (!dual)
        for (std::uint32_t r = 0; r < Rows; ++r) {
            enable(Box(r, 1), false);
            enable(Box(r, 2), false);
        }
    for (std::uint32_t r = 0; r < g_LevelCount && r < Rows; ++r)
        for (std::uint32_t c = 0; c < Columns; ++c) {
            set_text(Box(r, c), WorkloadLevelTable[r].Name);
            bool selected = WorkloadLevelTable[r].Selected[c] && (c == 0 || dual);
            set_check(Box(r, c), selected ? 1 : 0);
        }
    if (IsDunmar())  // rows 9 to 11 stay as the template has them, disabled
        for (int id = Box(9, 0); id <= Box(11, 2); ++id) enable(id, false);
}

void CWorkloadPrefsDlg::OnSelectAll() {
    SetAllSelected(1);
    set_check(IDC_CYCLE_INFINITELY, 1);
    set_check(IDC_IDLE_BETWEEN, 1);
    std::uint32_t rows = IsDunmar() ? 9 : 12;
    for (std::uint32_t r = 0; r < rows; ++r) {
        set_check(Box(r, 0), 1);
        if (g_ProcessorInfo.DualCore) {
            set_check(Box(r, 1), 1);
            set_check(Box(r, 2), 1);
        }
    }
}

void CWorkloadPrefsDlg::OnClearAll() {
    SetAllSelected(0);
    set_check(IDC_CYCLE_INFINITELY, 0);
    set_check(IDC_IDLE_BETWEEN, 0);
    for (std::uint32_t r = 0; r < Rows; ++r)
        for (std::uint32_t c = 0; c < Columns; ++c) set_check(Box(r, c), 0);
}

void CWorkloadPrefsDlg::OnOK() {
    end_dialog(kIdOk);
    g_SelectionMade = 0;
    for (std::uint32_t r = 0; r < g_LevelCount && r < Rows; ++r)
        for (std::uint32_t c = 0; c < Columns; ++c) {
            WorkloadLevelTable[r].Selected[c] = checked(Box(r, c)) ? 1 : 0;
            if (WorkloadLevelTable[r].Selected[c]) g_SelectionMade = 1;
        }
    if (!g_SelectionMade) {
        framework_message_box("Please select a workload level", Buttons::Ok, Icon::None);
        return;
    }
    TestOrder = checked(IDC_ORDER_PER_CORE) ? 1 : 2;
    CycleTestInfinitely = checked(IDC_CYCLE_INFINITELY) ? 1 : 0;
    IdleBetweenWorkloads = checked(IDC_IDLE_BETWEEN) ? 1 : 0;
    char line[48];
    std::snprintf(line, sizeof line, "CycleTestInfinitely = %d\n",
                  static_cast<int>(CycleTestInfinitely));
    platform::debug::output(line);
}
