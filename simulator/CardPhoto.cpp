// QelSim_SetCardPhoto and the photo file of Qel_ReadIDCard.
#include "simulator/CardPhoto.h"

#include "simulator/Files.h"
#include "simulator/NoThrow.h"
#include "simulator/SampleCard.h"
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

int WriteCardPhoto(const SimulatedData& data, const wchar_t* path) {
  const std::string sample = data.hasCardPhoto ? std::string() : SamplePhotoJpeg();
  const std::string& photo = data.hasCardPhoto ? data.cardPhoto : sample;
  if (!data.hasCardPhoto && sample.empty()) return kQelSimPhotoNotWritten;
  return WriteWholeFile(path, photo) == 0 ? 0 : kQelSimPhotoNotWritten;
}
