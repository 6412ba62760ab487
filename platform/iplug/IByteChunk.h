#pragma once

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace iplug {

// A growable block of bytes for state chunks. Values are stored little-endian whatever the
// machine, packed with no gaps, so a chunk written on one platform reads back on any other.
// Positions and sizes are ints; a position of -1 means "the data ran out".
class IByteChunk {
public:
  IByteChunk() = default;

  int Size() const { return static_cast<int>(mBytes.size()); }
  const std::uint8_t* GetData() const { return mBytes.data(); }
  std::uint8_t* GetData() { return mBytes.data(); }
  void Clear() { mBytes.clear(); }

  // Appends n bytes from data. Returns the new size; when the block cannot grow (no memory, or
  // the size would pass INT_MAX) nothing is appended and the old size is returned.
  int PutBytes(const void* data, int n)
  {
    const int size = Size();
    if (n <= 0 || !data || size > INT_MAX - n) return size;
    const auto* p = static_cast<const std::uint8_t*>(data);
    try {
      mBytes.insert(mBytes.end(), p, p + n);
    } catch (const std::bad_alloc&) {
      return size;
    } catch (const std::length_error&) {
      return size;
    }
    return Size();
  }

  // Copies the n bytes at startPos to dst. Returns startPos + n, or -1 (dst untouched) when
  // startPos is negative or fewer than n bytes remain there.
  int GetBytes(void* dst, int n, int startPos) const
  {
    if (startPos < 0 || n < 0 || startPos > Size() - n) return -1;
    if (n > 0) std::memcpy(dst, mBytes.data() + startPos, static_cast<std::size_t>(n));
    return startPos + n;
  }

  // One arithmetic value of 1, 2, 4 or 8 bytes (integers, float, double), little-endian.
  // Put returns the new size (unchanged when the block cannot grow); Get returns the position
  // after the value, or -1 with *value untouched.
  template <class T>
  int Put(const T* value)
  {
    std::uint8_t bytes[sizeof(T)];
    ToLittleEndian(*value, bytes);
    return PutBytes(bytes, static_cast<int>(sizeof(T)));
  }

  template <class T>
  int Get(T* value, int startPos) const
  {
    std::uint8_t bytes[sizeof(T)];
    const int pos = GetBytes(bytes, static_cast<int>(sizeof(T)), startPos);
    if (pos >= 0) *value = FromLittleEndian<T>(bytes);
    return pos;
  }

private:
  template <class T>
  using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
               std::conditional_t<sizeof(T) == 2, std::uint16_t,
               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;

  template <class T>
  static void ToLittleEndian(const T& value, std::uint8_t* bytes)
  {
    static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
    auto bits = std::bit_cast<Bits<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i, bits = static_cast<Bits<T>>(bits >> 8))
      bytes[i] = static_cast<std::uint8_t>(bits & 0xFF);
  }

  template <class T>
  static T FromLittleEndian(const std::uint8_t* bytes)
  {
    static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
    Bits<T> bits = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) bits = static_cast<Bits<T>>((bits << 8) | bytes[i]);
    return std::bit_cast<T>(bits);
  }

  std::vector<std::uint8_t> mBytes;
};

}  // namespace iplug
