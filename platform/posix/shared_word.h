// Waiting on a word of memory that processes share (a mapping of the same file): the kernel
// keeps the waiters of each word, so a watcher sleeps until the word changes instead of looking.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform::posix {

// Sleeps while `word` holds `seen`, until a wake of the word, `timeout` or a signal; returns at
// once when it holds another value already.
void wait_on_word(std::uint32_t& word, std::uint32_t seen, std::chrono::milliseconds timeout);
// Wakes every waiter of the word, in every process that maps it.
void wake_word(std::uint32_t& word);

}  // namespace platform::posix
