#include "app/results_file.h"
#include "shared/results_pane.h"
#include "shared/trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/files.h"
#include "shared/settings.h"
#include "support/component_fixture.h"
#include "support/host_files.h"

namespace {

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* ResultsPath = "C:\\Results.txt";

class Results : public kelvo_test::ComponentTest {
protected:
    // The default output flags append; the question is asked only when they do not.
    Results() {
        std::strcpy(g_Settings.OutputFile, ResultsPath);
        g_Settings.OutputFlags &= ~AppendResults;
    }

    std::string FileText() {
        std::string text;
        kelvo_test::ReadHostFile(platform::files::host_path(ResultsPath), text);
        return text;
    }
    void WriteFile(const std::string& text) {
        ASSERT_TRUE(kelvo_test::WriteHostFile(platform::files::host_path(ResultsPath), text));
    }
};

TEST_F(Results, KindsUpToTwoReachThePaneAndEveryKindIsTraced) {
    g_Settings.OutputFlags |= DebugTrace;
    for (unsigned kind : {0u, 1u, 2u, 3u}) AppendResult(kind, "line " + std::to_string(kind));
    EXPECT_THAT(pane(), ElementsAre("line 0", "line 1", "line 2"));
    EXPECT_EQ(dialog_.ResultsList()->top_index(), 2u);  // the newest line is in view
    EXPECT_THAT(traced(), ElementsAre("kelvo.exe: line 0\r\n", "kelvo.exe: line 1\r\n",
                                      "kelvo.exe: line 2\r\n", "kelvo.exe: line 3\r\n"));
}

TEST_F(Results, WithoutDebugTraceNothingReachesTheDebugger) {
    ASSERT_FALSE(g_Settings.OutputFlags & DebugTrace);
    AppendResult(1, "shown only");
    TraceMessage("never traced");
    EXPECT_THAT(pane(), ElementsAre("shown only"));
    EXPECT_THAT(traced(), IsEmpty());
    g_Settings.OutputFlags |= DebugTrace;  // takes effect at once
    TraceMessage("traced");
    EXPECT_THAT(traced(), ElementsAre("kelvo.exe: traced\r\n"));
}

TEST_F(Results, ALongTraceLineIsCutToItsBuffer) {
    g_Settings.OutputFlags |= DebugTrace;
    TraceMessage(std::string(1000, 'x'));
    auto lines = traced();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 575u);
    EXPECT_EQ(lines[0].rfind("kelvo.exe: xxx", 0), 0u);
}

TEST_F(Results, AnEmptyPaneStillWritesTheWritingToLine) {
    OutputResults(&g_Settings);
    EXPECT_EQ(FileText(), "Writing to C:\\Results.txt\r\n");
    EXPECT_THAT(pane(), ElementsAre("Writing to C:\\Results.txt"));
    EXPECT_THAT(boxes_.shown(), IsEmpty());  // a new file is created without a question
}

TEST_F(Results, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
    WriteFile("old results\r\n");
    AppendResult(1, "12:00:01: first");
    boxes_.expect("Output file already exists.\n\nOverwrite?\n", Answer::No);
    OutputResults(&g_Settings);
    EXPECT_EQ(FileText(), "old results\r\n");
    EXPECT_THAT(pane(), ElementsAre("12:00:01: first"));

    boxes_.expect("Output file already exists.\n\nOverwrite?\n", Answer::Yes);
    OutputResults(&g_Settings);
    EXPECT_EQ(FileText(), "12:00:01: first\r\nWriting to C:\\Results.txt\r\n");
    ASSERT_EQ(boxes_.shown().size(), 2u);
    auto box = boxes_.shown().back();
    EXPECT_EQ(box.caption, "kelvo");
    EXPECT_TRUE(box.owned_by_main_window);
    EXPECT_EQ(box.buttons, Buttons::YesNo);
    EXPECT_EQ(box.icon, Icon::Stop);
}

TEST_F(Results, AppendResultsAddsToTheEndWithoutAsking) {
    g_Settings.OutputFlags |= AppendResults;
    WriteFile("old results\r\n");
    AppendResult(2, "a");
    OutputResults(&g_Settings);
    OutputResults(&g_Settings);  // the pane is written again, lines already written included
    EXPECT_EQ(FileText(),
              "old results\r\n"
              "a\r\nWriting to C:\\Results.txt\r\n"
              "a\r\nWriting to C:\\Results.txt\r\nWriting to C:\\Results.txt\r\n");
    EXPECT_THAT(boxes_.shown(), IsEmpty());
}

TEST_F(Results, ClearThenOutputWritesOnlyTheNewLine) {
    AppendResult(1, "before");
    ClearResults();
    EXPECT_THAT(pane(), IsEmpty());
    OutputResults(&g_Settings);
    EXPECT_EQ(FileText(), "Writing to C:\\Results.txt\r\n");
}

TEST_F(Results, AFileThatCannotBeOpenedShowsTheBoxAndChangesNothing) {
    std::strcpy(g_Settings.OutputFile, "C:\\no such folder\\Results.txt");
    AppendResult(1, "kept");
    boxes_.expect("Unable to Open output file.\r\n", Answer::Ok);
    OutputResults(&g_Settings);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    auto box = boxes_.shown().back();
    EXPECT_EQ(box.caption, "Orvan® Kelvo");
    EXPECT_EQ(box.caption, "Orvan\xAE Kelvo");
    EXPECT_FALSE(box.owned_by_main_window);
    EXPECT_EQ(box.buttons, Buttons::Ok);
    EXPECT_EQ(box.icon, Icon::None);
    EXPECT_THAT(pane(), ElementsAre("kept"));
}

TEST_F(Results, AFileHeldByAnotherWriterCannotBeOpened) {
    auto held = platform::files::open_always(ResultsPath);
    ASSERT_TRUE(held.file);
    boxes_.expect("Unable to Open output file.\r\n", Answer::Ok);
    OutputResults(&g_Settings);
    EXPECT_THAT(pane(), IsEmpty());
}

TEST_F(Results, LinesLongerThanTheOldLineBufferAreWrittenWhole) {
    std::string long_line(515, 'L');
    long_line.replace(0, 4,
                      "50\xB0"
                      "C");
    AppendResult(1, long_line);
    std::string long_path = "C:\\" + std::string(240, 'p') + ".txt";
    std::strcpy(g_Settings.OutputFile, long_path.c_str());
    OutputResults(&g_Settings);
    std::string text;
    kelvo_test::ReadHostFile(platform::files::host_path(long_path), text);
    EXPECT_EQ(text, long_line + "\r\nWriting to " + long_path + "\r\n");
}

TEST_F(Results, WorkerThreadsAppendWithoutLosingLines) {
    constexpr int kThreads = 8, kLines = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                AppendResult(1, std::to_string(t) + ":" + std::to_string(i));
        });
    for (auto& th : threads) th.join();
    auto lines = pane();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    std::vector<int> next(kThreads, 0);  // each thread's lines stay in its order
    for (const auto& line : lines) {
        int t = std::stoi(line.substr(0, line.find(':')));
        EXPECT_EQ(std::stoi(line.substr(line.find(':') + 1)), next[t]++);
    }
}

TEST_F(Results, WithoutTheMainWindowLinesAreOnlyTraced) {
    g_MainDlg = nullptr;
    g_Settings.OutputFlags |= DebugTrace;
    AppendResult(1, "no window yet");
    ClearResults();
    EXPECT_THAT(traced(), ElementsAre("kelvo.exe: no window yet\r\n"));
}

}  // namespace
