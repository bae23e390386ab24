// UTF-8 <-> UTF-16 for Java strings.
//
// Java's own "modified UTF-8" (JNI's NewStringUTF / GetStringUTFChars) is not
// UTF-8: it writes characters outside the basic plane as two three-byte
// surrogates and NUL as two bytes, and the VM aborts on bytes it does not
// expect. Texts cross the bridge as UTF-16 through these functions instead.
#pragma once

#include <string>
#include <string_view>

namespace engine::java {

// Bytes that are not valid UTF-8 (stray, overlong, surrogate or past
// U+10FFFF) become U+FFFD, one per bad sequence.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace engine::java
