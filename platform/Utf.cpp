// UTF-8 / UTF-16 conversion for the native build. Like the Win32
// conversions without flags, ill-formed input becomes U+FFFD, though a
// broken sequence may give fewer replacement characters than Win32 does.
#ifndef _WIN32
#include "platform/Platform.h"

namespace mirelle::platform {
namespace {

constexpr char32_t Replacement = 0xFFFD;

// Decodes one code point of UTF-8 at text[i]; advances i.
char32_t DecodeUtf8(const unsigned char* text, int bytes, int& i) {
  // The lead byte is consumed whatever follows, so each call advances and the caller's loop ends.
  const unsigned char lead = text[i++];
  if (lead < 0x80) return lead;
  int extra;
  char32_t cp;
  char32_t min;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of values below 0x80;
  // leads above 0xF4 would pass 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return Replacement;
  }
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks a sequence is not consumed, so it is decoded afresh: E2 82 41 gives
    // U+FFFD and then "A".
    if (i >= bytes || (text[i] & 0xC0) != 0x80) return Replacement;
    cp = (cp << 6) | (text[i++] & 0x3F);
  }
  // `min` rejects overlong forms: E0 80 80 decodes to 0, below 0x800. Encoded surrogates such as
  // ED A0 80 (0xD800) are rejected too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return Replacement;
  }
  return cp;
}

}  // namespace

int Utf8ToUtf16(const char* text, int bytes, char16_t* out, int outUnits) {
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  int units = 0;
  for (int i = 0; i < bytes;) {
    const char32_t cp = DecodeUtf8(in, bytes, i);
    const int need = cp >= 0x10000 ? 2 : 1;
    if (out != nullptr) {
      // Too little room returns 0, as Win32 does, though the units already stored stay in `out`.
      if (units + need > outUnits) return 0;
      if (need == 2) {
        // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten,
        // 0x200, give DE00.
        out[units] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        out[units + 1] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        out[units] = char16_t(cp);
      }
    }
    units += need;
  }
  return units;
}

int Utf16ToUtf8(const char16_t* text, int units, char* out, int outBytes) {
  int bytes = 0;
  for (int i = 0; i < units;) {
    char32_t cp = text[i++];
    // A high surrogate takes the next unit only if that is a low one. Otherwise it becomes U+FFFD
    // alone, and the next unit is read on its own.
    if (cp >= 0xD800 && cp <= 0xDBFF && i < units && text[i] >= 0xDC00 &&
        text[i] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i++] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = Replacement;
    }
    unsigned char encoded[4];
    int n;
    // Each further byte carries six bits, so U+20AC becomes E2 82 AC.
    if (cp < 0x80) {
      encoded[0] = uint8_t(cp), n = 1;
    } else if (cp < 0x800) {
      encoded[0] = uint8_t(0xC0 | (cp >> 6));
      encoded[1] = uint8_t(0x80 | (cp & 0x3F)), n = 2;
    } else if (cp < 0x10000) {
      encoded[0] = uint8_t(0xE0 | (cp >> 12));
      encoded[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
      encoded[2] = uint8_t(0x80 | (cp & 0x3F)), n = 3;
    } else {
      encoded[0] = uint8_t(0xF0 | (cp >> 18));
      encoded[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
      encoded[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
      encoded[3] = uint8_t(0x80 | (cp & 0x3F)), n = 4;
    }
    if (out != nullptr) {
      // Checked for the whole sequence, so `out` never ends in part of a character.
      if (bytes + n > outBytes) return 0;
      for (int k = 0; k < n; ++k) out[bytes + k] = char(encoded[k]);
    }
    bytes += n;
  }
  return bytes;
}

}  // namespace mirelle::platform
#endif
