#include "platform/console.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>

#include "platform/codepage.h"

namespace platform::console {
namespace {

bool is_utf8(const std::string& charset) {
    return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0;
}

}  // namespace

std::string locale_charset() {
    // A locale object of its own: the process's locale, which the system's code relies on,
    // stays "C".
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (!user) return "ANSI_X3.4-1968";
    std::string charset = nl_langinfo_l(CODESET, user);
    freelocale(user);
    return charset;
}

std::string to_charset(std::string_view system_text, const std::string& charset) {
    if (is_utf8(charset)) return cp1252_to_utf8(system_text);
    iconv_t cd = iconv_open((charset + "//TRANSLIT").c_str(), "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) return cp1252_to_utf8(system_text);
    std::string out;
    std::string in(system_text);
    char* from = in.data();
    std::size_t left = in.size();
    char buffer[256];
    while (left > 0) {
        char* to = buffer;
        std::size_t room = sizeof buffer;
        std::size_t done = iconv(cd, &from, &left, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += '?';  // a byte the code page leaves undefined, or no spelling at all
            ++from;
            --left;
        }
    }
    iconv_close(cd);
    return out;
}

std::string terminal_text(std::string_view system_text) {
    static const std::string charset = locale_charset();
    return to_charset(system_text, charset);
}

void ignore_broken_pipe() {
    signal(SIGPIPE, SIG_IGN);
}

bool standard_output_gone() {
    pollfd out{STDOUT_FILENO, 0, 0};  // errors are reported whatever is asked for
    return poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

bool standard_error_is_terminal() {
    return isatty(STDERR_FILENO) == 1;
}

}  // namespace platform::console
