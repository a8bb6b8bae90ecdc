// Texts that the SDK wrote into our buffers.
#pragma once

#include <cstddef>
#include <string>

// The text up to its terminator, but never beyond the buffer's capacity: an
// SDK that filled the buffer without terminating it must not make us read
// past its end.
std::wstring SdkText(const wchar_t* buffer, size_t capacity);
