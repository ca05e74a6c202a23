// Little-endian field writers for building asset fixtures in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "assets/bytes.h"

namespace morvek_test {

using morvek_assets::Bytes;

// Each writer grows the buffer when the field lies past its end.
void put_u8(Bytes& bytes, size_t at, uint8_t value);
void put_u16(Bytes& bytes, size_t at, uint16_t value);
void put_i16(Bytes& bytes, size_t at, int16_t value);
void put_u32(Bytes& bytes, size_t at, uint32_t value);

// Appends at the end.
void push_u16(Bytes& bytes, uint16_t value);
void push_i16(Bytes& bytes, int16_t value);
void push_u32(Bytes& bytes, uint32_t value);

// Whether a message is one of the bounded-read messages of the field readers.
bool bounded_read_message(const std::string& message);

}  // namespace morvek_test
