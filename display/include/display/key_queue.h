#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace threebody {

// One keystroke: an ordinary key with its character code, or an extended key (code 0 then a
// key code).
struct Keystroke {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    bool extended = false;
};

inline Keystroke ordinaryKey(std::uint8_t code) {
    return {code, 0, false};
}
inline Keystroke extendedKey(std::uint8_t code) {
    return {0, code, true};
}

// First in, first out, safe for one producer (the host) and one consumer (the program).
// A keystroke that arrives while it is full is lost.
class KeyQueue {
  public:
    static constexpr std::size_t capacity = 16;

    bool push(Keystroke k) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        if (tail - head >= capacity)
            return false;
        slots_[tail % capacity] = k;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    bool pop(Keystroke& k) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        if (head == tail)
            return false;
        k = slots_[head % capacity];
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer side: drop everything waiting.
    void clear() { head_.store(tail_.load(std::memory_order_acquire), std::memory_order_release); }

    bool empty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

  private:
    std::array<Keystroke, capacity> slots_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

}  // namespace threebody
