// The metrics export following the readings feed on a machine: what each poll and each event
// of a run make of the snapshot it serves, and the address it is given.
#include <gtest/gtest.h>
#include <regex>
#include <string>

#include "app/metrics_export.h"
#include "sensing/readings_feed.h"
#include "support/http_get.h"
#include "support/temp_machine.h"

namespace {

class MetricsExportTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        export_ = MetricsExport::Start("127.0.0.1:0", error);
        ASSERT_TRUE(export_) << error;
        std::smatch m;
        std::string url = export_->Url();
        ASSERT_TRUE(std::regex_match(url, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/metrics)")))
            << url;
        port_ = std::stoi(m[1]);
        labels_ = "machine=\"" + machine_.dir().filename().string() + "\",profile=\"default\"";
    }
    void TearDown() override { export_.reset(); }

    std::string Scrape() {
        auto reply = kelvo_test::http_get("127.0.0.1", port_, "/metrics");
        EXPECT_TRUE(reply);
        return reply ? reply->body : "";
    }
    bool Has(const std::string& line) {
        std::string text = Scrape();
        return text.find(line + "\n") != std::string::npos;
    }
    static Readings Poll(std::uint32_t mhz, bool thermal_monitor, std::uint32_t duty) {
        Readings r;
        r.tjmax_c = 100;
        r.processors = {{mhz, 60, thermal_monitor, duty, 1}};
        return r;
    }

    kelvo_test::TempMachine machine_;
    std::unique_ptr<MetricsExport> export_;
    int port_ = 0;
    std::string labels_;
};

TEST_F(MetricsExportTest, EachPollIsServedWithTheMachinesNames) {
    EXPECT_TRUE(Has("kelvo_polls_total{" + labels_ + "} 0")) << Scrape();
    Readings r = Poll(2000, false, 0);
    r.zones = {{"\\_TZ.THRM", 47.5, 90, 100}};
    PublishReadings(r);
    std::string text = Scrape();
    for (const std::string& line :
         {"kelvo_polls_total{" + labels_ + "} 1",
          "kelvo_cpu_frequency_hertz{" + labels_ + ",cpu=\"0\"} 2000000000",
          "kelvo_cpu_temperature_celsius{" + labels_ + ",cpu=\"0\"} 60",
          "kelvo_cpu_idle_state{" + labels_ + ",cpu=\"0\"} 1",
          "kelvo_zone_temperature_celsius{" + labels_ + ",zone=\"\\\\_TZ.THRM\"} 47.5",
          // the default notebook's fan: two levels, standing while the zone is cool
          "kelvo_fan_levels{" + labels_ + "} 2"})
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
    PublishReadings(Poll(1000, false, 0));  // zones not read this poll: the last ones stay
    EXPECT_TRUE(Has("kelvo_zone_temperature_celsius{" + labels_ + ",zone=\"\\\\_TZ.THRM\"} 47.5"));
    EXPECT_TRUE(Has("kelvo_cpu_frequency_hertz{" + labels_ + ",cpu=\"0\"} 1000000000"));
}

// A throttle event is the Thermal Monitor or clock modulation engaging, not each poll it holds.
TEST_F(MetricsExportTest, ThrottleEventsCountEachEngagement) {
    for (auto [tm, duty] : {std::pair{true, 0u},
                            {true, 0u},
                            {false, 0u},
                            {true, 0x1Au},
                            {true, 0x1Au},
                            {false, 0u},
                            {false, 0x1Au}})
        PublishReadings(Poll(1000, tm, duty));
    EXPECT_TRUE(Has("kelvo_throttle_events_total{" + labels_ +
                    ",cpu=\"0\",mechanism=\"thermal_monitor\"} 2"))
        << Scrape();
    EXPECT_TRUE(Has("kelvo_throttle_events_total{" + labels_ +
                    ",cpu=\"0\",mechanism=\"clock_modulation\"} 2"));
    EXPECT_TRUE(Has("kelvo_cpu_thermal_monitor_active{" + labels_ + ",cpu=\"0\"} 0"));
}

TEST_F(MetricsExportTest, ATestsLevelsAndVerdictFollowItsEvents) {
    EXPECT_EQ(Scrape().find("kelvo_test_"), std::string::npos) << "no test ran";
    PublishEvent(FeedEventKind::TestStarted);
    PublishEvent(FeedEventKind::LevelStarted, "50%", 0);
    EXPECT_TRUE(Has("kelvo_test_level{" + labels_ + ",level=\"50%\",processors=\"0\"} 1"));
    EXPECT_TRUE(Has("kelvo_test_throttled{" + labels_ + "} 0"));
    PublishEvent(FeedEventKind::LevelStopped, "50%", 0);
    PublishEvent(FeedEventKind::LevelStarted, "TDP%", -1);
    EXPECT_TRUE(Has("kelvo_test_level{" + labels_ + ",level=\"TDP%\",processors=\"dual\"} 1"));
    EXPECT_EQ(Scrape().find("level=\"50%\""), std::string::npos) << "only the level running";
    PublishEvent(FeedEventKind::ThrottleFound, "TDP%", -1);
    PublishEvent(FeedEventKind::LevelStopped, "TDP%", -1);
    PublishEvent(FeedEventKind::TestStopped);
    std::string text = Scrape();
    for (const std::string& line :
         {"kelvo_test_running{" + labels_ + "} 0", "kelvo_test_throttled{" + labels_ + "} 1",
          "kelvo_test_levels_completed_total{" + labels_ + "} 2",
          "kelvo_test_throttled_levels_total{" + labels_ + "} 1"})
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("kelvo_test_level{"), std::string::npos);
    PublishEvent(FeedEventKind::TestStarted);  // a --cycle run or a new test starts afresh
    EXPECT_TRUE(Has("kelvo_test_throttled{" + labels_ + "} 0"));
}

TEST(MetricsExportStart, AnAddressThatCannotBeServedIsRefusedWithTheReason) {
    kelvo_test::TempMachine machine;
    std::string error;
    auto first = MetricsExport::Start("127.0.0.1:0", error);
    ASSERT_TRUE(first) << error;
    std::string taken = first->Url().substr(7, first->Url().size() - 7 - 8);
    EXPECT_FALSE(MetricsExport::Start(taken, error));
    EXPECT_NE(error.find("Address already in use"), std::string::npos) << error;
    EXPECT_FALSE(MetricsExport::Start("nowhere:1", error));
    EXPECT_NE(error.find("no numeric IPv4 or IPv6 address"), std::string::npos) << error;
}

}  // namespace
