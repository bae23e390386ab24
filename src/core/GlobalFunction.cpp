/*
 * Converts text to and from percent-encoding and guards a few engine calls against absent targets.
 * Decoding gathers raw bytes and reads them as text in runs, because one character may span
 * several escapes. Encoding works on single bytes, after an optional conversion to Latin-1. The
 * UTF-8 helpers serve both directions.
 */
#include "core/GlobalFunction.h"

#include <cctype>
#include <cstdint>

#include "engine/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "frame/ClientLog.h"

namespace tavo::GlobalFunction {
namespace {

// Gives -1 for anything but a hex digit; callers test for it before joining digits.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLatin1(std::string_view encoding) {
  std::string lower;
  for (char c : encoding) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "iso-8859-1" || lower == "latin1" || lower == "latin-1";
}

// Picks one to four bytes by the size of the code point: U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Keeps valid UTF-8 sequences and replaces every malformed one with U+FFFD.
std::string SanitizeUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    // The top bits of the lead byte give the length; a stray continuation byte gives 0 and counts
    // as malformed.
    size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text fails here, before a byte past the end is read.
    bool ok = len != 0 && i + len <= bytes.size();
    uint32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (size_t k = 1; ok && k < len; ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + k]);
      if ((b & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (ok) {
      // The bit patterns alone would let these through: C0 AF has the right shape but decodes to
      // "/", which must be written as one byte.
      const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
      if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ok = false;
    }
    if (ok) {
      out.append(bytes, i, len);
      i += len;
    } else {
      AppendUtf8(out, 0xFFFD);
      // Steps over one byte, not the claimed length, so good text after a broken lead byte
      // survives: E4 41 gives U+FFFD and "A".
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string UrlDecode(std::string_view url, std::string_view encoding) {
  const bool latin1 = IsLatin1(encoding);
  std::string bytes;
  std::string out;
  // Bytes wait here until a "%u" escape or the end of the input, so a character spread over
  // "%E4%BD%A0" is checked as a whole.
  auto flush = [&] {
    if (bytes.empty()) return;
    if (latin1) {
      for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
    } else {
      out += SanitizeUtf8(bytes);
    }
    bytes.clear();
  };
  for (size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    // Six characters must be present: "%u4F60" at index 0 needs a size of at least 6.
    if (c == '%' && i + 5 < url.size() && (url[i + 1] == 'u' || url[i + 1] == 'U')) {
      int v[4];
      bool ok = true;
      for (int k = 0; k < 4; ++k) {
        v[k] = HexValue(url[i + 2 + static_cast<size_t>(k)]);
        ok = ok && v[k] >= 0;
      }
      if (ok) {
        // Bytes gathered so far come before this code point, so they must be written first.
        flush();
        AppendUtf8(out, static_cast<uint32_t>((v[0] << 12) | (v[1] << 8) | (v[2] << 4) | v[3]));
        // The loop's own increment skips the sixth character.
        i += 5;
        continue;
      }
    }
    if (c == '%' && i + 2 < url.size()) {
      const int hi = HexValue(url[i + 1]);
      const int lo = HexValue(url[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes += static_cast<char>((hi << 4) | lo);
        i += 2;
        continue;
      }
    }
    // Plain bytes land here, "+" included, and so does the "%" of a malformed escape, whose
    // remaining characters are then read normally.
    bytes += c;
  }
  flush();
  return out;
}

std::string UrlDecode(std::string_view url) { return UrlDecode(url, "utf-8"); }

std::string UrlDecodeGetPath(std::string_view url) {
  // Decoding comes first, so an escaped scheme such as "file%3A//" is removed too.
  std::string decoded = UrlDecode(url, "utf-8");
  const std::string scheme = "file://";
  for (size_t pos = decoded.find(scheme); pos != std::string::npos; pos = decoded.find(scheme, pos)) {
    decoded.erase(pos, scheme.size());
  }
  return decoded;
}

std::string GetUpperEncode(std::string_view encode) {
  std::string out(encode);
  size_t last_percent = std::string::npos;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '%') last_percent = i;
    // Only the two places after the latest "%" change: "%e4a" becomes "%E4a".
    if (last_percent != std::string::npos && (i == last_percent + 1 || i == last_percent + 2)) {
      out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
    }
  }
  return out;
}

std::string UrlEncode(std::string_view url, std::string_view encoding, bool isUpper) {
  std::string bytes;
  if (IsLatin1(encoding)) {
    // Code points above 0xFF have no Latin-1 byte: written as "?".
    const std::string clean = SanitizeUtf8(std::string(url));
    for (size_t i = 0; i < clean.size();) {
      const auto b0 = static_cast<unsigned char>(clean[i]);
      // The text was sanitized above, so a lead byte's length can be relied on and its
      // continuation bytes are present.
      size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : 4;
      uint32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(clean[i + k]) & 0x3F);
      bytes += cp <= 0xFF ? static_cast<char>(cp) : '?';
      i += len;
    }
  } else {
    bytes = std::string(url);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Room for the worst case, in which each byte becomes three characters.
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    // A negative char would be out of range for isalnum and would give a wrong index into kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '*' || c == '(' || c == ')') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  // A literal "%" is "%25" by now, so each "%" starts an escape and plain letters keep their case.
  return isUpper ? GetUpperEncode(out) : out;
}

std::string UrlEncode(std::string_view url, bool isUpper) { return UrlEncode(url, "utf-8", isUpper); }

void SetText(engine::ui::Text* txt, std::string_view content) {
  if (txt != nullptr && !txt->Destroyed()) txt->text = std::string(content);
}

void SetSlider(engine::ui::Slider* slider, float progress) {
  if (slider != nullptr && !slider->Destroyed()) slider->SetValue(progress);
}

void AddEnevntTrigger(engine::GameObject* obj, EUIEventType _type, const UIEventHandler& _handle,
                      std::any _params) {
  // A null listener ends the call before the handler and its parameters are stored.
  UIEventListener* listener = UIEventListener::Get(obj);
  if (listener == nullptr) {
    ClientLog::Instance().LogError("AddEnevntTrigger: the object is absent");
    return;
  }
  listener->AddHandler(_type, _handle, std::move(_params));
}

void SetActive(engine::GameObject* obj, bool active) {
  if (obj != nullptr && !obj->Destroyed()) obj->SetActive(active);
}

}  // namespace tavo::GlobalFunction
