// kelvo-cli serving its readings at --metrics, scraped as a lab's Prometheus scrapes it: by
// hand, linted by Debian's promtool, and by a real prometheus started here on a port of its own.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "e2e_fixture.h"
#include "support/http_get.h"

namespace {

using namespace kelvo_e2e;
using kelvo_test::shell_quote;

std::string FindProgram(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
        if (access((std::string(dir) + "/" + name).c_str(), X_OK) == 0)
            return std::string(dir) + "/" + name;
    return {};
}

class MetricsE2e : public KelvoE2e {
protected:
    void SetUp() override { dir_ = kelvo_test::make_temp_dir("kelvo-metrics"); }
    void TearDown() override {
        if (cli_) {
            cli_->signal(SIGINT);
            EXPECT_EQ(cli_->wait(20000), 0) << kelvo_test::slurp(dir_ / "err");
        }
        std::filesystem::remove_all(dir_);
    }

    // Starts kelvo-cli with `args` serving at a free port of 127.0.0.1; the port it names.
    int StartServing(std::vector<std::string> args) {
        args.insert(args.end(), {"--metrics", "127.0.0.1:0"});
        cli_ = std::make_unique<Program>(
            KELVO_CLI_PATH,
            std::vector<std::string>{"KELVO_MACHINE=" + machine_.dir().string(), "LC_ALL=C.UTF-8"},
            args, (dir_ / "out").string(), (dir_ / "err").string());
        int port = 0;
        std::regex served(
            R"(kelvo-cli: serving the readings at http://127\.0\.0\.1:(\d+)/metrics)");
        WaitUntil([&] {
            std::smatch m;
            std::string err = kelvo_test::slurp(dir_ / "err");
            if (std::regex_search(err, m, served)) port = std::stoi(m[1]);
            return port != 0;
        });
        EXPECT_NE(port, 0) << kelvo_test::slurp(dir_ / "err");
        return port;
    }
    // The document once it holds `line`; empty when it never did.
    std::string ScrapeUntil(int port, const std::string& line) {
        std::string body;
        bool seen = WaitUntil([&] {
            auto reply = kelvo_test::http_get("127.0.0.1", port, "/metrics");
            body = reply ? reply->body : "";
            return body.find(line) != std::string::npos;
        });
        EXPECT_TRUE(seen) << line << "\n" << body << kelvo_test::slurp(dir_ / "err");
        return seen ? body : "";
    }
    std::string Labels() const {
        return "machine=\"" + machine_.dir().filename().string() + "\",profile=\"default\"";
    }

    std::filesystem::path dir_;
    std::unique_ptr<Program> cli_;
};

TEST_F(MetricsE2e, AMonitorServesEveryReadingWhileItRuns) {
    int port = StartServing({"monitor", "--poll", "200"});
    ASSERT_NE(port, 0);
    auto reply = kelvo_test::http_get("127.0.0.1", port, "/metrics");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status_line, "HTTP/1.1 200 OK");
    EXPECT_NE(reply->headers.find("Content-Type: application/openmetrics-text; version=1.0.0; "
                                  "charset=utf-8\r\n"),
              std::string::npos)
        << reply->headers;
    std::string body = ScrapeUntil(port, "kelvo_polls_total{" + Labels() + "} 3");
    for (const std::string& line :
         {"kelvo_cpu_temperature_celsius{" + Labels() + ",cpu=\"0\"} ",
          "kelvo_cpu_frequency_hertz{" + Labels() + ",cpu=\"1\"} ",
          "kelvo_cpu_idle_state{" + Labels() + ",cpu=\"0\"} ",
          "kelvo_cpu_thermal_monitor_active{" + Labels() + ",cpu=\"0\"} 0",
          "kelvo_cpu_clock_modulation_duty{" + Labels() + ",cpu=\"0\"} 0",
          "kelvo_throttle_events_total{" + Labels() + ",cpu=\"0\",mechanism=\"thermal_monitor\"} 0",
          "kelvo_zone_temperature_celsius{" + Labels() + ",zone=\"",
          "kelvo_fan_running{" + Labels() + "} ", "kelvo_tjmax_celsius{" + Labels() + "} 100"})
        EXPECT_NE(body.find(line), std::string::npos) << line << "\n" << body;
    EXPECT_EQ(body.find("kelvo_test_"), std::string::npos) << "no test runs";
    EXPECT_EQ(kelvo_test::http_get("127.0.0.1", port, "/")->status_line, "HTTP/1.1 404 Not Found");

    cli_->signal(SIGINT);
    EXPECT_EQ(cli_->wait(20000), 0);
    cli_.reset();
    EXPECT_FALSE(kelvo_test::http_get("127.0.0.1", port, "/metrics")) << "the listener is gone";
}

TEST_F(MetricsE2e, ATestServesTheLevelItRuns) {
    int port = StartServing({"test", "--levels", "50%", "--cores", "0", "--duration", "30",
                             "--no-poll-for-changes", "--poll", "200"});
    ASSERT_NE(port, 0);
    std::string body =
        ScrapeUntil(port, "kelvo_test_level{" + Labels() + ",level=\"50%\",processors=\"0\"} 1");
    EXPECT_NE(body.find("kelvo_test_running{" + Labels() + "} 1"), std::string::npos) << body;
    EXPECT_NE(body.find("kelvo_test_throttled{" + Labels() + "} 0"), std::string::npos) << body;
    cli_->signal(SIGINT);
    EXPECT_EQ(cli_->wait(20000), 130) << "a test stopped before its end";
    cli_.reset();
}

TEST_F(MetricsE2e, AnAddressThatCannotBeServedEndsTheRunWithTheReason) {
    RunResult bad = kelvo_test::run_command(
        "env KELVO_MACHINE=" + shell_quote(machine_.dir().string()) + " " +
        shell_quote(KELVO_CLI_PATH) + " monitor --duration 1 --metrics localhost:9464");
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("no numeric IPv4 or IPv6 address"), std::string::npos) << bad.err;

    int port = StartServing({"monitor", "--poll", "500"});
    ASSERT_NE(port, 0);
    std::string other = machine_.dir().string() + "-second";
    ASSERT_EQ(kelvo_test::run_kelvo_sim(KELVO_SIM_PATH, {"boot"}, other).exit_code, 0);
    RunResult taken = kelvo_test::run_command(
        "env KELVO_MACHINE=" + shell_quote(other) + " " + shell_quote(KELVO_CLI_PATH) +
        " monitor --duration 1 --metrics 127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(taken.exit_code, 1);
    EXPECT_NE(taken.err.find("kelvo-cli: --metrics: cannot listen on 127.0.0.1:" +
                             std::to_string(port) + ": Address already in use"),
              std::string::npos)
        << taken.err;
    std::filesystem::remove_all(other);
}

// promtool lints the classic text format, where a counter's metadata names its samples: it
// finds each OpenMetrics counter's "_total" samples without help, and nothing else.
TEST_F(MetricsE2e, PromtoolFindsNothingWrongButTheCountersNames) {
    std::string promtool = FindProgram("promtool");
    if (promtool.empty()) GTEST_SKIP() << "no promtool (Debian package prometheus)";
    int port = StartServing({"monitor", "--poll", "200"});
    ASSERT_NE(port, 0);
    std::string body = ScrapeUntil(port, "kelvo_polls_total{" + Labels() + "} 2");
    std::ofstream(dir_ / "scrape.txt") << body;
    RunResult lint = kelvo_test::run_command(
        "sh -c " + shell_quote(shell_quote(promtool) + " check metrics < " +
                               shell_quote((dir_ / "scrape.txt").string())));
    std::set<std::string> counters, found;
    std::regex counter(R"(# TYPE (\w+) counter)");
    for (std::sregex_iterator it(body.begin(), body.end(), counter), end; it != end; ++it)
        counters.insert((*it)[1].str() + "_total no help text");
    ASSERT_FALSE(counters.empty());
    for (const auto& line : Lines(lint.out + lint.err))
        if (!line.empty()) found.insert(line);
    EXPECT_EQ(found, counters) << body;
    EXPECT_EQ(lint.exit_code, 3) << "3: lint findings; 1 would be a format error";
}

TEST_F(MetricsE2e, PrometheusScrapesAMonitorAndAnswersAQuery) {
    std::string prometheus = FindProgram("prometheus");
    if (prometheus.empty()) GTEST_SKIP() << "no prometheus (Debian package prometheus)";
    int port = StartServing({"monitor", "--poll", "200"});
    ASSERT_NE(port, 0);
    int web = kelvo_test::free_loopback_port();
    ASSERT_NE(web, 0);
    std::ofstream(dir_ / "prometheus.yml")
        << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
        << "scrape_configs:\n  - job_name: kelvo\n    static_configs:\n"
        << "      - targets: ['127.0.0.1:" << port << "']\n";
    Program server(prometheus, {},
                   {"--config.file=" + (dir_ / "prometheus.yml").string(),
                    "--storage.tsdb.path=" + (dir_ / "data").string(),
                    "--web.listen-address=127.0.0.1:" + std::to_string(web)},
                   (dir_ / "prometheus.out").string(), (dir_ / "prometheus.err").string());
    ASSERT_TRUE(server.started());
    nlohmann::json answer;
    bool answered = WaitUntil(
        [&] {
            auto reply = kelvo_test::http_get("127.0.0.1", web,
                                              "/api/v1/query?query=kelvo_tjmax_celsius", 2000);
            if (!reply || reply->status_line != "HTTP/1.1 200 OK") return false;
            answer = nlohmann::json::parse(reply->body, nullptr, false);
            return answer.is_object() && answer.value("status", "") == "success" &&
                   !answer["data"]["result"].empty();
        },
        60000);
    ASSERT_TRUE(answered) << answer.dump() << kelvo_test::slurp(dir_ / "prometheus.err");
    const auto& result = answer["data"]["result"][0];
    EXPECT_EQ(result["metric"]["machine"], machine_.dir().filename().string());
    EXPECT_EQ(result["metric"]["profile"], "default");
    EXPECT_EQ(result["metric"]["job"], "kelvo");
    EXPECT_EQ(result["metric"]["instance"], "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(result["value"][1], "100");
    server.signal(SIGTERM);
    EXPECT_TRUE(server.wait(20000)) << "ended by its own pid";
}

}  // namespace

namespace {

TEST_F(MetricsE2e, TheWindowProgramServesTheReadingsToo) {
    RunResult bad = kelvo_test::run_command(shell_quote(KELVO_PATH) + " --metrics 127.0.0.1:x");
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("kelvo: --metrics: the port \"x\" is no number"), std::string::npos)
        << bad.err;

    Program kelvo(
        KELVO_PATH, {"KELVO_MACHINE=" + machine_.dir().string(), "QT_QPA_PLATFORM=offscreen"},
        {"--metrics=127.0.0.1:0"}, (dir_ / "kelvo.out").string(), (dir_ / "kelvo.err").string());
    int port = 0;
    std::regex served(R"(kelvo: serving the readings at http://127\.0\.0\.1:(\d+)/metrics)");
    WaitUntil([&] {
        std::smatch m;
        std::string err = kelvo_test::slurp(dir_ / "kelvo.err");
        if (std::regex_search(err, m, served)) port = std::stoi(m[1]);
        return port != 0;
    });
    ASSERT_NE(port, 0) << kelvo_test::slurp(dir_ / "kelvo.err");
    ScrapeUntil(port, "kelvo_cpu_frequency_hertz{" + Labels() + ",cpu=\"0\"} ");
    ASSERT_TRUE(WaitFor("Polling Period"));
    EXPECT_EQ(Sim({"ui", "command", "102", "40001"}).exit_code, 0);  // File > Exit
    EXPECT_EQ(kelvo.wait(20000), 0);
    EXPECT_FALSE(kelvo_test::http_get("127.0.0.1", port, "/metrics"));
}

}  // namespace
