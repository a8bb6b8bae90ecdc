#include "bridge/FaultReport.h"

namespace bridge {

FaultChannel::FaultChannel() {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0, sizeof(FaultRecord), nullptr);
  event_ = CreateEventW(&inherited, FALSE, FALSE, nullptr);
  if (mapping_ != nullptr)
    record_ = static_cast<FaultRecord*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(FaultRecord)));
}

FaultChannel::~FaultChannel() {
  if (record_ != nullptr) UnmapViewOfFile(record_);
  if (mapping_ != nullptr) CloseHandle(mapping_);
  if (event_ != nullptr) CloseHandle(event_);
}

bool ReportFault(uintptr_t block, uintptr_t event, DWORD exitCode, DWORD threadId, EXCEPTION_POINTERS* exception) {
  if (block == 0 || event == 0) return false;
  auto* record = static_cast<FaultRecord*>(
      MapViewOfFile(reinterpret_cast<HANDLE>(block), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(FaultRecord)));
  if (record == nullptr) return false;
  record->exitCode = exitCode;
  record->threadId = threadId;
  record->exception = reinterpret_cast<uintptr_t>(exception);
  InterlockedExchange(&record->reported, 1);
  return SetEvent(reinterpret_cast<HANDLE>(event)) != FALSE;
}

}  // namespace bridge
