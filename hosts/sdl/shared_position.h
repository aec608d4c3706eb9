#pragma once

// Where the program stands, handed from the program thread to the main thread as one value:
// the program thread writes it at every poll and must never wait for the title, so a sequence
// lock carries it. The writer never blocks; a reader that catches a write half done reads
// again, so the title never mixes one screen's sequence with another's time.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "interactive/host_controls.h"

namespace threebody {

class SharedPosition {
  public:
    // On the program thread only: one writer.
    void publish(const ShownPosition& p) {
        std::array<std::uint64_t, wordCount> words{};
        std::memcpy(words.data(), &p, sizeof p);
        const std::uint32_t s = sequence_.load(std::memory_order_relaxed);
        sequence_.store(s + 1, std::memory_order_relaxed);  // odd: a write under way
        std::atomic_thread_fence(std::memory_order_release);
        for (std::size_t i = 0; i < wordCount; ++i)
            words_[i].store(words[i], std::memory_order_relaxed);
        sequence_.store(s + 2, std::memory_order_release);
    }

    // On any thread.
    ShownPosition read() const {
        std::array<std::uint64_t, wordCount> words{};
        for (;;) {
            const std::uint32_t before = sequence_.load(std::memory_order_acquire);
            for (std::size_t i = 0; i < wordCount; ++i)
                words[i] = words_[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if ((before & 1) == 0 && sequence_.load(std::memory_order_relaxed) == before)
                break;
        }
        ShownPosition p;
        std::memcpy(static_cast<void*>(&p), words.data(), sizeof p);
        return p;
    }

  private:
    static_assert(std::is_trivially_copyable_v<ShownPosition>);
    static constexpr std::size_t wordCount = (sizeof(ShownPosition) + 7) / 8;
    std::atomic<std::uint32_t> sequence_{0};
    std::array<std::atomic<std::uint64_t>, wordCount> words_{};
};

}  // namespace threebody
