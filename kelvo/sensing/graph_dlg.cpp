#include "sensing/graph_dlg.h"

#include <algorithm>
#include <cctype>

#include "platform/files.h"
#include "platform/time.h"
#include "platform/ui/front_end.h"
#include "platform/ui/message_box.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "sensing/graph_recorder.h"
#include "sensing/graph_title.h"
#include "sensing/log_formats.h"
#include "shared/settings.h"
#include "shared/text_format.h"

namespace {

using platform::ui::Message;
using platform::ui::MessageKind;

// Owns the one window; it may hold a closed dialog, so shown() is asked as well as the pointer.
std::unique_ptr<CGraphDlg> g_GraphDlg;

constexpr std::uint32_t RedrawPeriodMs = 500;  // however fast the readings come

// New readings are drawn once the view has moved by a few pixels' worth of time, 1/150 of its
// width (2 s of the default 5 minutes), between half a second and five: a frame costs
// milliseconds of the GUI thread, and a trend of minutes moves little in a second.
std::uint64_t LiveRedrawEveryMs(double window_ms) {
    return static_cast<std::uint64_t>(std::clamp(window_ms / 150, 500.0, 5000.0));
}

constexpr const char* WindowNames[] = {"1 minute", "5 minutes", "15 minutes", "60 minutes"};
// Index into both WindowNames and GraphWindowsMs, which must keep the same order.
constexpr int DefaultWindow = 1;

void Box(const std::string& text) {
    platform::ui::message_box({false, "KELVO - Temperature Graph", text, platform::ui::Buttons::Ok,
                               platform::ui::Icon::Stop});
}

std::string FileName(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

// Case is folded in `s` only, so `tail` must be given in lower case: "Graph.PNG" matches ".png".
bool EndsWith(const std::string& s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

}  // namespace

CGraphDlg::CGraphDlg(platform::ui::Dialog* parent)
    : Dialog(GraphDialogTemplate(), parent), session_(SessionGraph()) {
    route(MessageKind::InitDialog, -1, [this](const Message&) { OnInitDialog(); });
    route(MessageKind::Timer, IDT_GRAPH_REDRAW, [this](const Message&) { OnTimer(); });
    route(MessageKind::Command, IDC_GRAPH_PAUSE, [this](const Message&) { OnPause(); });
    route(MessageKind::Command, IDC_GRAPH_BACK, [this](const Message&) { OnScroll(-0.5); });
    route(MessageKind::Command, IDC_GRAPH_FORWARD, [this](const Message&) { OnScroll(0.5); });
    route(MessageKind::Command, IDC_GRAPH_LIVE, [this](const Message&) { OnLive(); });
    route(MessageKind::Command, IDC_GRAPH_BROWSE, [this](const Message&) { OnBrowse(); });
    route(MessageKind::Command, IDC_GRAPH_OPEN, [this](const Message&) { OnOpen(); });
    route(MessageKind::Command, IDC_GRAPH_EXPORT, [this](const Message&) { OnExport(); });
    route(MessageKind::Command, platform::ui::kIdCancel, [this](const Message&) { OnClose(); });
    // The builder captures this object, so the destructor must take it off the chart again.
    if (auto* c = chart(IDC_GRAPH_CHART))
        c->set_builder([this](int width) { return Frame(width); });
}

CGraphDlg::~CGraphDlg() {
    if (auto* c = chart(IDC_GRAPH_CHART)) c->set_builder({});
}

template <class F>
auto CGraphDlg::WithData(F f) const {
    // A loaded log hides the session, even while new readings arrive.
    if (log_) return f(log_->data);
    if (session_) return session_->Read(f);
    // With no source at all `f` still gets a valid, empty graph, so callers need no null check.
    static const GraphData none;
    return f(none);
}

platform::ui::ChartFrame CGraphDlg::Frame(int width_px) const {
    auto frame =
        WithData([&](const GraphData& data) { return BuildGraphFrame(data, view_, width_px); });
    // The title goes into an exported picture too: what it shows and when.
    frame.title =
        log_ ? LogGraphTitle(log_name_, *log_) : LiveGraphTitle(platform::time::local_time());
    return frame;
}

void CGraphDlg::OnInitDialog() {
    for (const char* name : WindowNames) add_string(IDC_GRAPH_WINDOW, name);
    set_selection(IDC_GRAPH_WINDOW, DefaultWindow);
    ChooseWindow(DefaultWindow);
    set_text(IDC_GRAPH_FILE, FieldText(g_Settings.LogFile));
    set_timer(IDT_GRAPH_REDRAW, RedrawPeriodMs);
    Redraw();
}

void CGraphDlg::TakeViewChoices() {
    int chosen = selection(IDC_GRAPH_WINDOW);
    if (chosen < 0 || chosen >= static_cast<int>(std::size(GraphWindowsMs))) return;
    if (chosen == window_choice_) return;
    ChooseWindow(chosen);
    Redraw();
}

void CGraphDlg::ChooseWindow(int choice) {
    window_choice_ = list_choice_ = choice;
    view_.window_ms = GraphWindowsMs[choice];
}

void CGraphDlg::OnTimer() {
    TakeViewChoices();
    TakeLoadedLog();
    // New readings are drawn when the view follows them; a paused view stays as it is.
    if (!log_ && session_ && !view_.end_x && session_->revision() != drawn_revision_ &&
        platform::time::tick_count_ms() - drawn_at_ms_ >= LiveRedrawEveryMs(view_.window_ms))
        Redraw(false);
}

void CGraphDlg::Redraw(bool asked) {
    if (session_ && !log_) drawn_revision_ = session_->revision();
    drawn_at_ms_ = platform::time::tick_count_ms();
    if (auto* c = chart(IDC_GRAPH_CHART)) asked ? c->invalidate_now() : c->invalidate();
    ShowStatus();
}

void CGraphDlg::ShowStatus() {
    std::string text;
    if (load_) {
        text = "Reading " + FileName(load_path_) + "...";
    } else if (log_) {
        text = FormatText("%s: %d run(s), %d rows", log_name_.c_str(), log_->runs,
                          static_cast<int>(log_->rows));
        if (log_->skipped)
            text += FormatText(", %d lines skipped", static_cast<int>(log_->skipped));
    } else {
        std::size_t samples = WithData([](const GraphData& d) { return d.samples; });
        text = FormatText("Live: %d readings", static_cast<int>(samples));
    }
    if (view_.end_x) text += " (paused)";
    set_text(IDC_GRAPH_STATUS, text);
}

void CGraphDlg::OnPause() {
    // Freezes the end where the view stands now; clearing it lets ViewEnd follow the data again.
    if (checked(IDC_GRAPH_PAUSE))
        view_.end_x = WithData([&](const GraphData& d) { return ViewEnd(d, view_); });
    else
        view_.end_x.reset();
    Redraw();
}

void CGraphDlg::OnScroll(double windows) {
    view_.end_x = WithData([&](const GraphData& d) {
        // Never past the newest reading, nor before the first one's window.
        double newest = ViewEnd(d, GraphView{view_.window_ms, std::nullopt});
        double earliest = std::min(d.first_x + view_.window_ms, newest);
        // With data from 0 to 300000 and a one-minute window, half a window back from live ends at
        // 270000; the limits are 60000 and 300000.
        return std::clamp(ViewEnd(d, view_) + windows * view_.window_ms, earliest, newest);
    });
    // Scrolling sets a fixed end, even at the newest reading, so the box must show the pause.
    // Unticking it or OnLive resumes.
    set_check(IDC_GRAPH_PAUSE, 1);
    Redraw();
}

void CGraphDlg::OnLive() {
    load_.reset();
    log_.reset();
    log_name_.clear();
    view_.end_x.reset();
    if (window_choice_ < 0) {  // the log's own span: back to the list's
        set_selection(IDC_GRAPH_WINDOW, list_choice_);
        ChooseWindow(list_choice_);
    }
    set_check(IDC_GRAPH_PAUSE, 0);
    Redraw();
}

void CGraphDlg::OpenLog(const std::string& path) {
    load_.reset();  // a log still being read is dropped for the new one
    load_path_ = path;
    load_ = std::make_unique<LogLoad>(
        [path](std::stop_token stop) { return ReadAnyLogFile(path, stop); });
    ShowStatus();
    TakeLoadedLog();  // a small log may be there already
}

void CGraphDlg::TakeLoadedLog() {
    if (!load_ || !load_->done()) return;
    auto log = load_->take();
    load_.reset();
    std::string path = std::move(load_path_);
    ShowStatus();
    if (!log) return Box("Unable to read the log file.\r\n" + path);
    if (log->rows == 0) return Box("The file holds no log rows.\r\n" + path);
    // The zone the main window shows, when the log has it.
    std::uint32_t zone = ThermalZoneIndex(ReadFlags(g_Settings.TestFlags));
    if (zone < log->data.zones.size()) log->data.selected_zone = static_cast<int>(zone);
    log_ = std::move(log);
    log_name_ = FileName(path);
    // The whole log at once, from its first reading to its last; a choice in the list then
    // shows a stretch of it.
    view_ = WholeLogView(log_->data);
    window_choice_ = -1;
    set_selection(IDC_GRAPH_WINDOW, -1);
    set_check(IDC_GRAPH_PAUSE, 0);
    Redraw();
}

void CGraphDlg::OnOpen() {
    std::string path = platform::files::system_path(text(IDC_GRAPH_FILE));
    if (path.empty()) return OnBrowse();
    set_text(IDC_GRAPH_FILE, path);
    OpenLog(path);
}

void CGraphDlg::OnBrowse() {
    auto* fe = platform::ui::front_end();
    auto path =
        fe ? fe->choose_file({false, "Open a Log", "Logs (*.csv *.jsonl *.json);;All files (*)",
                              text(IDC_GRAPH_FILE)})
           : std::nullopt;
    if (!path) return;
    set_text(IDC_GRAPH_FILE, *path);
    OpenLog(*path);
}

void CGraphDlg::OnExport() {
    auto* fe = platform::ui::front_end();
    if (!fe) return;
    auto path =
        fe->choose_file({true, "Export the Graph", "PNG pictures (*.png)", "KelvoGraph.png"});
    if (!path) return;
    if (!EndsWith(*path, ".png")) *path += ".png";
    if (!fe->save_control_picture(*this, IDC_GRAPH_CHART, *path))
        Box("Unable to write the picture.\r\n" + *path);
}

void CGraphDlg::OnClose() {
    kill_timer(IDT_GRAPH_REDRAW);
    load_.reset();
    if (auto* fe = platform::ui::front_end()) fe->destroy_modeless(*this);
}

// A closed window's object stays until the next one replaces it: it is never deleted from
// inside its own handler.
void OpenGraphDlg(platform::ui::Dialog* owner) {
    auto* fe = platform::ui::front_end();
    if (!fe) return;
    if (g_GraphDlg && g_GraphDlg->shown()) {
        g_GraphDlg->show_window(platform::ui::ShowCommand::Restore);
        g_GraphDlg->set_foreground();
        return;
    }
    // The new dialog is built before the assignment destroys the old object.
    g_GraphDlg = std::make_unique<CGraphDlg>(owner);
    fe->show_modeless(*g_GraphDlg);
}

void CloseGraphDlg() {
    // The window has to be gone before its object is deleted. The reset below deletes that object,
    // so this must not be called from the dialog's own handlers.
    if (g_GraphDlg && g_GraphDlg->shown()) g_GraphDlg->OnClose();
    g_GraphDlg.reset();
}

CGraphDlg* GraphDlg() {
    return g_GraphDlg.get();
}
