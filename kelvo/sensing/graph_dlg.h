// The Temperature Graph window (IDD_GRAPH): the session's readings as they come, the newest at
// the right edge, over the last 1, 5, 15 or 60 minutes; or a log read back (the tool's CSV, its
// conversion, JSON lines), its whole span at first; paused and scrolled back at will, and
// exported as a picture with a title and date. Modeless, at most one.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/dialog.h"
#include "sensing/graph_frame.h"
#include "sensing/log_load.h"
#include "sensing/log_reader.h"

class GraphRecorder;

// The stretches of time the window offers, in the order of its list.
inline constexpr double GraphWindowsMs[] = {60000.0, 5 * 60000.0, 15 * 60000.0, 60 * 60000.0};

class CGraphDlg : public platform::ui::Dialog {
public:
    explicit CGraphDlg(platform::ui::Dialog* parent = nullptr);
    ~CGraphDlg() override;

    void OnClose();
    // The frame the chart shows for a width in pixels.
    platform::ui::ChartFrame Frame(int width_px) const;
    const GraphView& view() const { return view_; }
    bool showing_log() const { return log_.has_value(); }
    // Starts reading a log off the GUI thread; the window shows it once read (a box says when
    // nothing could be read), at its next timer.
    void OpenLog(const std::string& path);
    bool reading_log() const { return load_ != nullptr; }

private:
    void OnInitDialog();
    void OnTimer();
    void OnPause();
    void OnScroll(double windows);  // by this many windows; negative: back in time
    void OnLive();
    void OnBrowse();
    void OnOpen();
    void OnExport();
    void TakeViewChoices();          // the list's stretch of time
    void ChooseWindow(int choice);   // an entry of the list
    void TakeLoadedLog();            // the log being read, when it has come
    void Redraw(bool asked = true);  // false: new readings only, which may wait to be drawn
    void ShowStatus();
    // Runs `f` on the data shown (the session's or the log's).
    template <class F>
    auto WithData(F f) const;

    std::shared_ptr<GraphRecorder> session_;
    std::optional<LoadedLog> log_;
    std::string log_name_;
    std::unique_ptr<LogLoad> load_;  // the log being read
    std::string load_path_;
    GraphView view_;
    int window_choice_ = -1;  // the list's entry shown; -1: a log's whole span
    int list_choice_ = 1;     // the list's last entry chosen
    std::uint64_t drawn_revision_ = 0;
    std::uint64_t drawn_at_ms_ = 0;  // the tick count of the last redraw
};

void OpenGraphDlg(platform::ui::Dialog* owner);  // the menu command: opens, or brings forward
void CloseGraphDlg();                            // the window goes with its owner
CGraphDlg* GraphDlg();
