#pragma once

// The fuzzer's bytes read as operations: which row of the table of operations, and its
// arguments, drawn towards the values at the edges of what the layer is given. Any byte string
// is a complete program: past the end every read gives zeros.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "display/key_queue.h"

namespace threebody::fuzzing {

// Past the end every read gives zeros, so that any byte string is a complete program.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t u16() {
        const std::uint16_t lo = byte();
        return static_cast<std::uint16_t>(lo | (byte() << 8));
    }
    std::uint32_t u32() {
        const std::uint32_t lo = u16();
        return lo | (std::uint32_t{u16()} << 16);
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// One operation as read: its row in the table of operations and its arguments.
struct Operation {
    std::uint8_t code = 0;
    float f[4] = {};
    int i[2] = {};
    std::int16_t s[6] = {};
    std::string text;
    std::vector<Keystroke> keys;
};

// The arguments an operation reads, in this order: coordinates, floats, integers, then at most
// one of the rest. A fault names them in the same order.
struct Arguments {
    enum Last : std::uint8_t { nothing, text, keys, hostFlags };
    int shorts = 0, floats = 0, ints = 0;
    Last last = nothing;
};

// Reads the arguments a row asks for into op, and writes them out in the same order.
void readArguments(Reader& in, const Arguments& a, Operation& op);
void writeArguments(std::ostream& out, const Arguments& a, const Operation& op);

}  // namespace threebody::fuzzing
