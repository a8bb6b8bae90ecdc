#include "bridge/HeldPort.h"

#include <ws2tcpip.h>

namespace bridge {
namespace {

// How often the acceptor looks whether it is to stop.
constexpr long kStopLookMicroseconds = 200000;

SOCKET Listen(int family, uint16_t port, int* error) {
  const SOCKET s = WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  if (s == INVALID_SOCKET) {
    *error = WSAGetLastError();
    return INVALID_SOCKET;
  }
  // No other program may take the port while the bridge has it.
  BOOL yes = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
  int bound = SOCKET_ERROR;
  if (family == AF_INET) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } else {
    setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&yes), sizeof yes);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    bound = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  if (bound == SOCKET_ERROR || listen(s, SOMAXCONN) == SOCKET_ERROR ||
      !SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    *error = WSAGetLastError();
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

std::string WinsockText(int code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string ascii = "error " + std::to_string(code);
  if (text != nullptr) {
    ascii.clear();
    for (const wchar_t* c = text; *c != L'\0' && *c != L'\r' && *c != L'\n'; ++c)
      ascii += *c < 128 ? static_cast<char>(*c) : '?';
    LocalFree(text);
  }
  return ascii;
}

}  // namespace

HeldPort::~HeldPort() {
  for (const ListeningSocket& s : sockets_) closesocket(static_cast<SOCKET>(s.handle));
  if (started_) WSACleanup();
}

bool HeldPort::Open(uint16_t port, std::string* error, std::string* note) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    *error = "the system's sockets cannot be used";
    return false;
  }
  started_ = true;
  int code = 0;
  const SOCKET v4 = Listen(AF_INET, port, &code);
  if (v4 == INVALID_SOCKET) {
    *error = "port " + std::to_string(port) + " of 127.0.0.1 cannot be had (" + WinsockText(code) +
             "): another program uses it";
    return false;
  }
  sockets_.push_back({static_cast<uintptr_t>(v4), false});
  const SOCKET v6 = Listen(AF_INET6, port, &code);
  if (v6 != INVALID_SOCKET) {
    sockets_.push_back({static_cast<uintptr_t>(v6), true});
  } else {
    *note = "[::1] is not served: " + WinsockText(code);
  }
  return true;
}

std::wstring FormatListeningSockets(const std::vector<ListeningSocket>& sockets) {
  std::wstring text;
  for (const ListeningSocket& s : sockets) {
    if (!text.empty()) text += L",";
    text += (s.v6 ? L"6:" : L"4:") + std::to_wstring(s.handle);
  }
  return text;
}

bool ParseListeningSockets(const std::wstring& text, std::vector<ListeningSocket>* sockets) {
  sockets->clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L',', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring item = text.substr(start, end - start);
    if (item.size() < 3 || (item[0] != L'4' && item[0] != L'6') || item[1] != L':' ||
        item.find_first_not_of(L"0123456789", 2) != std::wstring::npos || item.size() > 14)
      return false;
    sockets->push_back({static_cast<uintptr_t>(std::wcstoull(item.c_str() + 2, nullptr, 10)), item[0] == L'6'});
    start = end + 1;
  }
  return !sockets->empty();
}

PortAcceptor::PortAcceptor(std::vector<ListeningSocket> sockets, Take take)
    : sockets_(std::move(sockets)), take_(std::move(take)), thread_([this] { Accept(); }) {}

PortAcceptor::~PortAcceptor() {
  stopping_ = true;
  thread_.join();
}

void PortAcceptor::CloseSockets() {
  stopping_ = true;
  if (closed_.exchange(true)) return;
  for (const ListeningSocket& s : sockets_) closesocket(static_cast<SOCKET>(s.handle));
}

void PortAcceptor::Accept() {
  while (!stopping_) {
    fd_set ready;
    FD_ZERO(&ready);
    for (const ListeningSocket& s : sockets_) FD_SET(static_cast<SOCKET>(s.handle), &ready);
    timeval wait{0, kStopLookMicroseconds};
    if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
    for (const ListeningSocket& s : sockets_) {
      if (!FD_ISSET(static_cast<SOCKET>(s.handle), &ready)) continue;
      const SOCKET connection = accept(static_cast<SOCKET>(s.handle), nullptr, nullptr);
      if (connection == INVALID_SOCKET) continue;
      // Not for any program this one might start.
      SetHandleInformation(reinterpret_cast<HANDLE>(connection), HANDLE_FLAG_INHERIT, 0);
      take_(static_cast<uintptr_t>(connection), s.v6);
    }
  }
}

}  // namespace bridge
