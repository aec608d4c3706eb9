#pragma once

// A ring of fixed room between one thread that puts and one that takes, neither waiting for
// the other: the window's program thread hands its events to the main thread and its sound
// to the audio callback so, without a lock and without allocating.

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace threebody {

template <typename T, std::size_t N>
class SpscRing {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert((N & (N - 1)) == 0, "a power of two");

  public:
    // On the putting thread: false, and nothing put, when the ring is full.
    bool put(const T& value) {
        const std::size_t in = in_.load(std::memory_order_relaxed);
        if (in - out_.load(std::memory_order_acquire) == N)
            return false;
        slots_[in & (N - 1)] = value;
        in_.store(in + 1, std::memory_order_release);
        return true;
    }
    // On the taking thread: the oldest value, or nullptr when empty; drop() lets it go.
    const T* peek() const {
        const std::size_t out = out_.load(std::memory_order_relaxed);
        if (out == in_.load(std::memory_order_acquire))
            return nullptr;
        return &slots_[out & (N - 1)];
    }
    void drop() { out_.store(out_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    bool take(T& value) {
        const T* v = peek();
        if (v == nullptr)
            return false;
        value = *v;
        drop();
        return true;
    }
    // How many wait, as the taking thread sees it.
    std::size_t size() const {
        return in_.load(std::memory_order_acquire) - out_.load(std::memory_order_relaxed);
    }

  private:
    std::array<T, N> slots_{};
    alignas(64) std::atomic<std::size_t> in_{0};
    alignas(64) std::atomic<std::size_t> out_{0};
};

}  // namespace threebody
