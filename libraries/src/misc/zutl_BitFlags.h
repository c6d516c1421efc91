// zutl::setBit / zutl::checkBit: set and test one bit of an integer value
// (the audit flag of a command lives in bit 8 of its sub-type). For
// zutl::Integer the mask is an unsigned 32-bit word. Bit numbers past the
// width of the value name no bit: setBit changes nothing, checkBit is false.
#pragma once

#include <climits>
#include <cstdint>
#include <type_traits>

#include "zutl_Integer.h"

namespace zutl {
namespace detail {

// The value of T as an unsigned word, and back.
template <class T>
struct BitWord {
    typedef typename std::make_unsigned<T>::type Word;
    static Word get(const T& value) { return static_cast<Word>(value); }
    static void set(T& value, Word word) { value = static_cast<T>(word); }
};

template <>
struct BitWord<Integer> {
    typedef uint32_t Word;
    static Word get(const Integer& value) { return static_cast<uint32_t>(value.mValue); }
    static void set(Integer& value, Word word) { value.mValue = static_cast<int32_t>(word); }
};

}  // namespace detail

template <class T>
void setBit(T& value, uint16_t bit, bool on)
{
    typedef typename detail::BitWord<T>::Word Word;
    static const Word one = 1;  // made once, on first use
    if (bit >= sizeof(Word) * CHAR_BIT)
        return;
    const Word mask = static_cast<Word>(one << bit);
    const Word word = detail::BitWord<T>::get(value);
    detail::BitWord<T>::set(value, on ? static_cast<Word>(word | mask) : static_cast<Word>(word & ~mask));
}

template <class T>
bool checkBit(const T& value, uint16_t bit)
{
    typedef typename detail::BitWord<T>::Word Word;
    static const Word one = 1;  // made once, on first use
    if (bit >= sizeof(Word) * CHAR_BIT)
        return false;
    const Word mask = static_cast<Word>(one << bit);
    return (detail::BitWord<T>::get(value) & mask) != 0;
}

}  // namespace zutl
