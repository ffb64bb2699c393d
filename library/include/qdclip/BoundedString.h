// Copying texts into callers' buffers without leaving half a multibyte character at the end.
#pragma once

#include <cstdint>

// Whether the process's character set has characters of more than one byte (asked once).
bool IsDbcsSystem();
// Whether byte starts a character that needs more bytes than it alone.
bool IsDbcsLeadByte(std::uint8_t byte);
// Copies at most size - 1 bytes of text (null: empty) into buffer, zero-fills up to size - 1
// and terminates; an incomplete multibyte character at the end is cut. Size 0 writes nothing.
void CopyBoundedString(char* buffer, const char* text, std::uint16_t size);
// The longest prefix of text[0..length) that ends on a whole character.
std::size_t WholeCharacterPrefix(const char* text, std::size_t length);
