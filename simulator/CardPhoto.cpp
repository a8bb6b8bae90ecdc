// QelSim_SetCardPhoto and the photo file of Qel_ReadIDCard.
#include "simulator/CardPhoto.h"

#include <windows.h>

#include "simulator/NoThrow.h"
#include "simulator/SimulatorControl.h"

void __cdecl QelSim_SetCardPhoto(const char* bytes, int size) {
  RunNoThrow([&] {
    const bool set = bytes != nullptr && size >= 0;
    std::string copy = set ? std::string(bytes, static_cast<size_t>(size)) : std::string();
    LockedSimulator simulator;
    simulator->data.hasCardPhoto = set;
    simulator->data.cardPhoto.swap(copy);
  });
}

bool WriteCardPhoto(SimulatedData& data, const wchar_t* path) {
  if (!data.hasCardPhoto) return true;
  bool written = false;
  if (path != nullptr) {
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD count = 0;
      written = data.cardPhoto.empty() ||
                (WriteFile(file, data.cardPhoto.data(), static_cast<DWORD>(data.cardPhoto.size()),
                           &count, nullptr) &&
                 count == data.cardPhoto.size());
      CloseHandle(file);
      if (!written) DeleteFileW(path);
    }
  }
  if (!written) {
    data.lastErrorCode = kQelSimPhotoNotWritten;
    data.lastErrorText = L"photo not written";
  }
  return written;
}
