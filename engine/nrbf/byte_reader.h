/*
 * Walks a cursor through a borrowed span of bytes and turns what lies ahead into values, counts
 * and strings. Bytes are consumed through Take(), which checks the remaining length before it
 * moves the cursor, so the typed readers need no length checks of their own. Bad input ends in
 * Fail(), which throws with the cursor's position. A code from PrimitiveTypeByte() can be handed
 * to Primitive(), which picks the reader for it. The cursor is shared by the reading methods, so
 * they must be called in the stream's order.
 */
#pragma once
// Bounds-checked little-endian decoding of the stream's primitive values and strings.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/nrbf/nrbf.h"

namespace Engine::Nrbf {

// Thrown inside the decoder only; ReadStream turns it into an error result.
struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr int64_t kMaxDateTimeTicks = 3155378975999999999;  // 9999-12-31 23:59:59.9999999

// Values are copied byte for byte out of the stream, which is little-endian.
static_assert(std::endian::native == std::endian::little,
              "the NRBF codec needs a little-endian host");

class ByteReader {
 public:
  // The span is not copied, so its bytes must outlive the reader. `pos` must not exceed
  // data.size(): Left() subtracts unsigned sizes and would wrap to a huge number.
  ByteReader(std::span<const uint8_t> data, size_t pos) : data_(data), pos_(pos) {}

  size_t Pos() const { return pos_; }
  size_t Left() const { return data_.size() - pos_; }

  [[noreturn]] void Fail(const std::string& what) const {
    throw DecodeError(what + " at byte " + std::to_string(pos_));
  }

  // Compares against Left() instead of computing pos_ + n, which could overflow for a huge n. On
  // failure the cursor stays put, so the error names the start of the value that did not fit.
  const uint8_t* Take(size_t n) {
    if (n > Left()) Fail("truncated input (" + std::to_string(n) + " bytes needed)");
    const uint8_t* p = data_.data() + pos_;
    pos_ += n;
    return p;
  }

  template <typename T>
  T Raw() {
    T value;
    // memcpy because a value can start at an odd address, where reading through a cast pointer
    // would be undefined.
    std::memcpy(&value, Take(sizeof(T)), sizeof(T));
    return value;
  }

  uint8_t U8() { return *Take(1); }
  int32_t I32() { return Raw<int32_t>(); }

  // For lengths and counts stored as signed 32-bit numbers. Zero passes; a negative is refused
  // here, before a conversion to size_t could make it enormous.
  int32_t Count(const char* what) {
    int32_t n = I32();
    if (n < 0) Fail(std::string("negative ") + what);
    return n;
  }

  // The text follows a length in bytes, stored 7 bits at a time, lowest group first, with the high
  // bit set while more follow. AC 02 gives 0x2C + (2 << 7) = 300.
  std::string String() {
    uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
      if (shift > 28) Fail("string length longer than 5 bytes");
      uint8_t b = U8();
      // The fifth byte may add only bits 28 to 30, which keeps the length below 2^31.
      if (shift == 28 && (b & 0xF8)) Fail("string length out of range");
      length |= uint32_t(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    const uint8_t* p = Take(length);
    if (!ValidUtf8(p, length)) Fail("invalid UTF-8 in string");
    return std::string(reinterpret_cast<const char*>(p), length);
  }

  static bool ValidUtf8(const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n) {
      uint8_t c = p[i];
      if (c < 0x80) {
        ++i;
        continue;
      }
      // The lead byte gives the sequence length. Continuation bytes (80 to BF) and C0 and C1,
      // which could only start overlong forms, get 0 and are refused.
      size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      if (len == 0 || c > 0xF4 || i + len > n) return false;
      char32_t code = c & (0xFF >> (len + 1));
      for (size_t k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) return false;
        code = (code << 6) | (p[i + k] & 0x3F);
      }
      static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      // Refuses overlong forms, such as E0 80 80, which decodes to 0 although three bytes must
      // reach 0x800, and surrogates, such as ED A0 80 for 0xD800.
      if (code < kMin[len] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
      i += len;
    }
    return true;
  }

  Char ReadChar() {
    // Peeks without consuming, as the lead byte decides how much to take. At the end of the data
    // the 0 stands in for it, so Take(1) reports the truncation.
    uint8_t lead = data_.size() > pos_ ? data_[pos_] : 0;
    size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    size_t start = pos_;
    const uint8_t* p = Take(len);
    if (!ValidUtf8(p, len)) {
      // Take() has already moved on; going back makes the error point at the char's first byte.
      pos_ = start;
      Fail("invalid UTF-8 in char");
    }
    char32_t code = len == 1 ? p[0] : p[0] & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) code = (code << 6) | (p[k] & 0x3F);
    return Char{code};
  }

  // The exact C++ type of each returned expression selects the alternative of Value, so a changed
  // return type would change the type the value reports later.
  Value Primitive(PrimitiveType type) {
    switch (type) {
      case PrimitiveType::Boolean:
        return U8() != 0;
      case PrimitiveType::Byte:
        return U8();
      case PrimitiveType::SByte:
        return Raw<int8_t>();
      case PrimitiveType::Char:
        return ReadChar();
      case PrimitiveType::Int16:
        return Raw<int16_t>();
      case PrimitiveType::UInt16:
        return Raw<uint16_t>();
      case PrimitiveType::Int32:
        return Raw<int32_t>();
      case PrimitiveType::UInt32:
        return Raw<uint32_t>();
      case PrimitiveType::Int64:
        return Raw<int64_t>();
      case PrimitiveType::UInt64:
        return Raw<uint64_t>();
      case PrimitiveType::Single:
        return Raw<float>();
      case PrimitiveType::Double:
        return Raw<double>();
      case PrimitiveType::TimeSpan:
        return TimeSpan{Raw<int64_t>()};
      case PrimitiveType::DateTime:
        return ReadDateTime();
      case PrimitiveType::Decimal:
        return ReadDecimal();
      // Null and String are valid codes for PrimitiveTypeByte() but have no reader here, so they
      // fail too.
      default:
        Fail("no primitive value of type " + std::to_string(int(type)));
    }
  }

  PrimitiveType PrimitiveTypeByte() {
    uint8_t b = U8();
    bool known = (b >= 1 && b <= 18 && b != 4);
    if (!known) Fail("unknown primitive type " + std::to_string(b));
    return PrimitiveType(b);
  }

 private:
  DateTime ReadDateTime() {
    // The top two bits hold the kind and the lower 62 the ticks: 0x4000000000000000 is tick 0 with
    // kind 1, Utc. Masking also means the ticks can't be negative.
    uint64_t raw = Raw<uint64_t>();
    DateTime value{int64_t(raw & 0x3FFFFFFFFFFFFFFFull), DateTimeKind(raw >> 62)};
    if (value.ticks > kMaxDateTimeTicks) Fail("date beyond year 9999");
    return value;
  }

  // Keeps the text as it stands, so no digits are lost to a conversion. A minus sign is accepted
  // only in front, and at least one digit is required, so "-" and "." fail.
  Decimal ReadDecimal() {
    std::string text = String();
    bool digits = false, sane = !text.empty();
    for (size_t i = 0; i < text.size() && sane; ++i) {
      char c = text[i];
      digits |= (c >= '0' && c <= '9');
      sane = (c >= '0' && c <= '9') || c == '.' || (c == '-' && i == 0);
    }
    if (!sane || !digits) Fail("malformed decimal \"" + text + "\"");
    return Decimal{std::move(text)};
  }

  std::span<const uint8_t> data_;
  size_t pos_;
};

}  // namespace Engine::Nrbf
