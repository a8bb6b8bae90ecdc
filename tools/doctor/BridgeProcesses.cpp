#include "tools/doctor/BridgeProcesses.h"

// winsock2.h before windows.h, which would bring the old winsock.h.
#include <winsock2.h>

#include <windows.h>

// After windows.h, whose types it uses.
#include <iphlpapi.h>

#include <memory>

#include "policy/BridgeSettings.h"
#include "tools/doctor/FileFacts.h"

namespace doctor {
namespace {

const wchar_t kBridgeImage[] = L"npvistrel-bridge.exe";

std::wstring ImageOf(DWORD pid) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return std::wstring();
  wchar_t path[MAX_PATH];
  DWORD length = MAX_PATH;
  std::wstring image;
  if (QueryFullProcessImageNameW(process, 0, path, &length)) {
    const std::wstring full(path, length);
    image = full.substr(full.find_last_of(L"\\/") + 1);
  }
  CloseHandle(process);
  return image;
}

}  // namespace

std::vector<PortListener> LoopbackListeners() {
  std::vector<PortListener> listeners;
  ULONG size = 0;
  if (GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0) !=
          ERROR_INSUFFICIENT_BUFFER ||
      size == 0)
    return listeners;
  // A little more, for sockets opened meanwhile.
  size += 16 * sizeof(MIB_TCPROW_OWNER_PID);
  std::unique_ptr<char[]> buffer(new char[size]);
  auto* table = reinterpret_cast<MIB_TCPTABLE_OWNER_PID*>(buffer.get());
  if (GetExtendedTcpTable(table, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0) !=
      NO_ERROR)
    return listeners;
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = table->table[i];
    const u_long address = ntohl(row.dwLocalAddr);
    if (address != INADDR_LOOPBACK && address != INADDR_ANY) continue;
    PortListener listener;
    listener.pid = row.dwOwningPid;
    listener.port = ntohs(static_cast<u_short>(row.dwLocalPort));
    listener.image = ImageOf(row.dwOwningPid);
    listeners.push_back(listener);
  }
  return listeners;
}

std::vector<PortListener> BridgeListeners() {
  std::vector<PortListener> bridges;
  for (PortListener listener : LoopbackListeners()) {
    if (_wcsicmp(listener.image.c_str(), kBridgeImage) == 0) {
      bridges.push_back(listener);
    } else if (listener.pid == 0 && BridgeMutexHeld(listener.port)) {
      // A system that does not tell the owner (Wine, for one): the bridge
      // serving a port holds that port's mutex.
      listener.image = kBridgeImage;
      bridges.push_back(listener);
    }
  }
  return bridges;
}

bool BridgeMutexHeld(uint16_t port) {
  const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, policy::BridgeMutexName(port).c_str());
  if (mutex == nullptr) return false;
  CloseHandle(mutex);
  return true;
}

std::string ListenerOf(uint16_t port) {
  for (const PortListener& listener : LoopbackListeners()) {
    if (listener.port != port) continue;
    std::string text = "process " + std::to_string(listener.pid);
    if (!listener.image.empty()) text += " (" + Utf8(listener.image) + ")";
    return text;
  }
  return std::string();
}

}  // namespace doctor
