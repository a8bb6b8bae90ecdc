// The text Qel_GetLastError gives with each of the simulator's codes.
#pragma once

const wchar_t* ErrorText(int code);
