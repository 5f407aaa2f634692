// Reads what dlib's serialize() writes: the values dlib's deserialize() gives, read a block of
// bytes at a time instead of with a stream call for every byte (a 100 MB shape model in a fifth
// to a third of the time: vision_model_read_bench), and holding one block, not the whole file.
// Integers are a size byte (0x80: negative) and that many little-endian bytes; floats are a
// mantissa and a power of two; a sequence is its length and then its items. Malformed bytes
// throw dlib::serialization_error; a length longer than the bytes left is malformed.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <dlib/geometry/vector.h>
#include <dlib/matrix.h>
#include <dlib/serialize.h>

namespace vn {

class DlibSerialReader {
public:
    // Reads `in` from where it stands to its end.
    explicit DlibSerialReader(std::istream& in) : in_(in) {
        const auto start = in.tellg();
        in.seekg(0, std::ios::end);
        const auto end = in.tellg();
        in.seekg(start);
        if (start < 0 || end < start) fail("cannot tell its size");
        notBuffered_ = std::size_t(end - start);
    }

    template <class Int>
    Int integer() {
        static_assert(std::is_integral_v<Int> && sizeof(Int) <= 8);
        const unsigned char control = byte();
        const bool negative = control & 0x80;
        const unsigned size = control & (std::is_signed_v<Int> ? 0x0F : 0x8F);
        if (size == 0 || size > sizeof(Int)) fail("an integer of the wrong size");
        need(size);
        std::uint64_t value = 0;
        for (unsigned i = size; i-- > 0;) value = value << 8 | at_[i];
        at_ += size;
        if constexpr (std::is_signed_v<Int>) {
            if (value > std::uint64_t(std::numeric_limits<Int>::max())) fail("an integer out of range");
            return negative ? Int(-Int(value)) : Int(value);
        }
        return Int(value);
    }

    float real() {
        need(1);
        if (*at_ & 0x70) fail("a number in dlib's old text form");
        const auto mantissa = integer<std::int64_t>();
        const auto exponent = integer<std::int16_t>();
        // Times a power of two that is itself a float: one rounding, the one ldexp makes.
        if (exponent >= -126 && exponent <= 127)
            return float(mantissa) * std::bit_cast<float>(std::uint32_t(exponent + 127) << 23);
        // dlib's own special exponents: infinity, minus infinity, not a number.
        if (exponent < 32000) return std::ldexp(float(mantissa), exponent);
        if (exponent == 32000) return std::numeric_limits<float>::infinity();
        if (exponent == 32001) return -std::numeric_limits<float>::infinity();
        return std::numeric_limits<float>::quiet_NaN();
    }

    // A sequence's length, checked against the bytes left.
    std::size_t length() {
        const auto n = integer<unsigned long>();
        fits(n);
        return n;
    }

    // A column of floats' rows and columns (negative in dlib's newer form): its length.
    std::size_t columnLength() {
        const auto rows = integer<long>(), columns = integer<long>();
        if (std::labs(columns) != 1) fail("a matrix that is not a column");
        const std::size_t n = std::size_t(std::labs(rows));
        fits(n);
        return n;
    }

    // Every item takes a byte at least: more items than bytes left cannot be there.
    void fits(std::size_t items) const {
        if (items > bytesLeft()) fail("a length past the end");
    }

    std::size_t bytesLeft() const { return std::size_t(end_ - at_) + notBuffered_; }
    bool atEnd() const { return bytesLeft() == 0; }

    [[noreturn]] static void fail(const std::string& what) {
        throw dlib::serialization_error("malformed dlib data: " + what);
    }

private:
    unsigned char byte() {
        need(1);
        return *at_++;
    }
    void need(std::size_t n) {
        if (std::size_t(end_ - at_) < n) refill(n);
    }

    // Moves the unread bytes to the block's front and reads the stream behind them.
    void refill(std::size_t n) {
        if (bytesLeft() < n) fail("it ends early");
        constexpr std::size_t kBlock = 1 << 20;  // more than any one item (at most nine bytes)
        const std::size_t kept = std::size_t(end_ - at_);
        if (block_.empty()) block_.resize(kBlock);
        if (kept > 0) std::memmove(block_.data(), at_, kept);
        const std::size_t more = std::min(kBlock - kept, notBuffered_);
        if (!in_.read(reinterpret_cast<char*>(block_.data() + kept), std::streamsize(more))) fail("cannot read it");
        notBuffered_ -= more;
        at_ = block_.data();
        end_ = at_ + kept + more;
    }

    std::istream& in_;
    std::vector<unsigned char> block_;
    const unsigned char* at_ = nullptr;
    const unsigned char* end_ = nullptr;
    std::size_t notBuffered_ = 0;  // bytes of the stream not read into the block yet
};

inline void read(DlibSerialReader& in, unsigned long& value) { value = in.integer<unsigned long>(); }

inline void read(DlibSerialReader& in, dlib::vector<float, 2>& value) {
    value.x() = in.real();
    value.y() = in.real();
}

inline void read(DlibSerialReader& in, dlib::matrix<float, 0, 1>& column) {
    const std::size_t n = in.columnLength();
    column.set_size(long(n));
    for (std::size_t i = 0; i < n; ++i) column(long(i)) = in.real();
}

template <class T>
void read(DlibSerialReader& in, std::vector<T>& items) {
    items.resize(in.length());
    for (T& item : items) read(in, item);
}

}  // namespace vn
