/*
 * Checks the two steps that put system text on a terminal: spelling code page 1252 bytes in the
 * terminal's character set, and folding a message box into one line. As nobody can click in a
 * console, each button set has a cautious answer, which is printed after the buttons and returned
 * to the caller.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/ui/console_front_end.h"
#include "platform/ui/open_boxes.h"

namespace {

using namespace platform::ui;

// The same byte can come out in several ways: 0xB0 is two bytes in UTF-8, itself in ISO-8859-1 and
// '?' in ASCII.
TEST(Console, SystemTextIsSpelledInTheTerminalsCharacterSet) {
    struct Case {
        const char* charset;
        std::string system_text, spelled;
    } cases[] = {
        {"UTF-8",
         "TMP[ 45\xB0"
         "C ]",
         "TMP[ 45\u00B0"
         "C ]"},
        {"utf8", "Orvan\xAE", "Orvan\u00AE"},
        {"ISO-8859-1",
         "45\xB0"
         "C",
         "45\xB0"
         "C"},
        {"ISO-8859-15", "\x80 5", "\xA4 5"},  // the euro sign has a byte of its own there
        {"ANSI_X3.4-1968",
         "Orvan\xAE Kelvo 45\xB0"
         "C",
         "Orvan(R) Kelvo 45?C"},              // transliterated, else '?'
        {"ANSI_X3.4-1968", "a\x81z", "a?z"},  // a byte the code page leaves undefined
        {"no-such-charset",
         "45\xB0"
         "C",
         "45\u00B0"
         "C"},  // UTF-8 where the set is unknown
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::console::to_charset(c.system_text, c.charset), c.spelled) << c.charset;
}

TEST(Console, ABoxIsOneLineWithItsButtonsAndTheAnswerNobodysClickGives) {
    struct Case {
        Buttons buttons;
        Answer answer;
        const char* buttons_text;
    } cases[] = {
        {Buttons::Ok, Answer::Ok, "[OK] -> OK"},
        {Buttons::YesNo, Answer::No, "[Yes] [No] -> No"},
        {Buttons::OkCancel, Answer::Cancel, "[OK] [Cancel] -> Cancel"},
        {Buttons::YesNoCancel, Answer::Cancel, "[Yes] [No] [Cancel] -> Cancel"},
        {Buttons::RetryCancel, Answer::Cancel, "[Retry] [Cancel] -> Cancel"},
        {Buttons::AbortRetryIgnore, Answer::Abort, "[Abort] [Retry] [Ignore] -> Abort"},
    };
    for (const auto& c : cases) {
        // A run of line breaks, CRLF or LF, becomes a single " / ", and one at the end of the text
        // is dropped. The caption's 0xAE passes through unchanged, so box_line still yields system
        // text.
        MessageBoxRequest box{true, "Orvan\xAE Kelvo",
                              "Invalid Operating System\r\n\r\nTerminating Tool.\n", c.buttons,
                              Icon::Stop};
        EXPECT_EQ(cautious_answer(c.buttons), c.answer) << c.buttons_text;
        EXPECT_EQ(box_line(box, cautious_answer(c.buttons)),
                  std::string("Orvan\xAE Kelvo: Invalid Operating System / Terminating Tool. ") +
                      c.buttons_text);
    }
    // The whole path through the front-end: the line goes to stderr with the program's name in
    // front, and the caller gets No, so an unattended overwrite question is declined.
    testing::internal::CaptureStderr();
    ConsoleFrontEnd console("kelvo-cli");
    Answer answer = console.message_box(
        {false, "kelvo", "Log file already exists.\n\nOverwrite?\n", Buttons::YesNo, Icon::Stop});
    EXPECT_EQ(answer, Answer::No);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kelvo-cli: kelvo: Log file already exists. / Overwrite? [Yes] [No] -> No\n");
}

}  // namespace
