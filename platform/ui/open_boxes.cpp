// The message boxes open in this process. A box's id is the instant it opened on the host's
// monotonic clock (kept strictly increasing here), so that the ids of boxes of different
// processes of the machine order them too: the smallest id is the oldest box.
#include "platform/ui/open_boxes.h"

#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "platform/console.h"
#include "platform/ui/console_front_end.h"

namespace platform::ui {
namespace {

struct Entry {
    OpenBox box;
    std::function<void(Answer)> answer;
};

// Never destroyed: a front-end may close its last box while the process exits.
struct Boxes {
    std::mutex mutex;
    std::vector<Entry> entries;  // oldest first
    std::uint64_t last_id = 0;
    bool nobody_answers = false;  // every box is answered cautiously as it opens
};

Boxes& boxes() {
    static Boxes* const b = [] {
        auto* fresh = new Boxes;
        // A forked child shows none of its parent's boxes.
        pthread_atfork([] { boxes().mutex.lock(); }, [] { boxes().mutex.unlock(); },
                       [] {
                           boxes().entries.clear();
                           boxes().mutex.unlock();
                       });
        return fresh;
    }();
    return *b;
}

std::uint64_t monotonic_ns() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// Says on standard error what nobody saw, as the console's boxes are written there.
void close_cautiously(const MessageBoxRequest& request, const std::function<void(Answer)>& close) {
    Answer answer = cautious_answer(request.buttons);
    std::string line =
        application_name() + ": " + console::terminal_text(box_line(request, answer)) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    if (close) close(answer);
}

}  // namespace

std::uint64_t register_open_box(const MessageBoxRequest& request,
                                std::function<void(Answer)> answer) {
    Boxes& b = boxes();
    std::unique_lock lock(b.mutex);
    b.last_id = std::max(b.last_id + 1, monotonic_ns());
    std::uint64_t id = b.last_id;
    if (b.nobody_answers) {
        // Opened after everyone stopped answering: closed as soon as it shows.
        lock.unlock();
        close_cautiously(request, answer);
        return id;
    }
    b.entries.push_back({{id, request}, std::move(answer)});
    return id;
}

void answer_every_box_cautiously() {
    std::vector<Entry> open;
    {
        Boxes& b = boxes();
        std::lock_guard lock(b.mutex);
        b.nobody_answers = true;
        open.swap(b.entries);
    }
    for (auto& e : open) close_cautiously(e.box.request, e.answer);
}

void unregister_open_box(std::uint64_t id) {
    Boxes& b = boxes();
    std::lock_guard lock(b.mutex);
    std::erase_if(b.entries, [&](const Entry& e) { return e.box.id == id; });
}

std::vector<OpenBox> open_boxes() {
    Boxes& b = boxes();
    std::lock_guard lock(b.mutex);
    std::vector<OpenBox> out;
    for (const auto& e : b.entries) out.push_back(e.box);
    return out;
}

bool answer_open_box(std::uint64_t id, Answer answer) {
    std::function<void(Answer)> close;
    {
        Boxes& b = boxes();
        std::lock_guard lock(b.mutex);
        auto it = std::find_if(b.entries.begin(), b.entries.end(),
                               [&](const Entry& e) { return e.box.id == id; });
        if (it == b.entries.end()) return false;
        auto answers = answers_of(it->box.request.buttons);
        if (std::find(answers.begin(), answers.end(), answer) == answers.end()) return false;
        // Off the list at once: a second answer racing this one finds nothing to answer.
        close = std::move(it->answer);
        b.entries.erase(it);
    }
    if (close) close(answer);
    return true;
}

std::vector<Answer> answers_of(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return {Answer::Ok};
        case Buttons::OkCancel:
            return {Answer::Ok, Answer::Cancel};
        case Buttons::YesNo:
            return {Answer::Yes, Answer::No};
        case Buttons::YesNoCancel:
            return {Answer::Yes, Answer::No, Answer::Cancel};
        case Buttons::RetryCancel:
            return {Answer::Retry, Answer::Cancel};
        case Buttons::AbortRetryIgnore:
            return {Answer::Abort, Answer::Retry, Answer::Ignore};
    }
    return {};
}

const char* answer_name(Answer answer) {
    switch (answer) {
        case Answer::Ok:
            return "OK";
        case Answer::Cancel:
            return "Cancel";
        case Answer::Yes:
            return "Yes";
        case Answer::No:
            return "No";
        case Answer::Retry:
            return "Retry";
        case Answer::Abort:
            return "Abort";
        case Answer::Ignore:
            return "Ignore";
    }
    return "";
}

std::optional<Answer> parse_answer(const std::string& name) {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (Answer a : {Answer::Ok, Answer::Cancel, Answer::Yes, Answer::No, Answer::Retry,
                     Answer::Abort, Answer::Ignore})
        if (lower(answer_name(a)) == lower(name)) return a;
    return std::nullopt;
}

}  // namespace platform::ui
