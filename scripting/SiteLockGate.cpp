#include "scripting/SiteLockGate.h"

#include <cstring>
#include <set>

#include "log/LogText.h"
#include "log/OperationLog.h"
#include "policy/AskDialog.h"
#include "policy/PathRules.h"

namespace {

const wchar_t kSiteLockName[] = L"SiteLock";

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// A page's text for the log: what the browser said, or that it said nothing.
std::wstring OriginForLog(const SiteAccess& access) {
  if (access.reportedOrigin.empty()) return L"(浏览器未提供网页来源)";
  std::wstring text;
  for (char c : access.reportedOrigin)  // not necessarily ASCII: shown byte by byte
    text += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return text;
}

void LogRefusedOrigin(SiteAccess& access) {
  if (access.refusalLogged) return;
  access.refusalLogged = true;
  const std::wstring key =
      access.policy.sourceKey.empty() ? L"HKLM\\Software\\npVistrel" : access.policy.sourceKey;
  WriteOperationLogNotice(
      kSiteLockName,
      FormatText(L"网页来源 %s 不在允许列表中，设备方法一律返回 -6；如需允许，请把它加入 %s 的 "
                 L"AllowedOrigins",
                 OriginForLog(access).c_str(), key.c_str()));
}

// Each problem of the registry's values once per process.
void LogPolicyProblems(const SiteAccess& access) {
  static std::set<std::wstring> logged;
  for (const std::wstring& problem : access.policy.problems) {
    if (!logged.insert(problem).second) continue;
    WriteOperationLogNotice(kSiteLockName, FormatText(L"策略值无效，按未设置处理：%s", problem.c_str()));
  }
}

}  // namespace

bool AdmitPage(SiteAccess& access, HWND owner) {
  LogPolicyProblems(access);
  if (access.standing == policy::OriginStanding::kAsk) {
    if (access.asking) return false;  // refused until the user has answered
    access.asking = true;
    const policy::DialogAnswer answer = policy::AskAboutOrigin(
        owner, access.origin, policy::MayRememberAllowance(access.policy));
    access.asking = false;
    switch (answer) {
      case policy::DialogAnswer::kAllowAlways:
        policy::RememberAnswer(access.policy, access.origin, true);
        access.standing = policy::OriginStanding::kAllowed;
        break;
      case policy::DialogAnswer::kAllowOnce:
        access.standing = policy::OriginStanding::kAllowed;
        break;
      case policy::DialogAnswer::kBlock:
        policy::RememberAnswer(access.policy, access.origin, false);
        access.standing = policy::OriginStanding::kRefused;
        break;
      case policy::DialogAnswer::kDismissed:
        access.standing = policy::OriginStanding::kRefused;
        break;
    }
  }
  if (access.standing == policy::OriginStanding::kAllowed) return true;
  LogRefusedOrigin(access);
  return false;
}

bool AdmitPaths(const SiteAccess& access, const MethodEntry& method, const NPVariant* args,
                std::unique_ptr<wchar_t[]>* texts, uint32_t count) {
  for (uint32_t i = 0; i < count && i < method.argumentCount; ++i) {
    if ((method.pathArguments & (1u << i)) == 0 || !texts[i]) continue;
    std::wstring path = texts[i].get();
    // The text stops at a NUL the page put in it: what follows is kept in
    // view, so that the path is refused for it rather than cut short.
    const NPString& given = NPVARIANT_TO_STRING(args[i]);
    if (std::memchr(given.UTF8Characters, 0, given.UTF8Length) != nullptr) path.push_back(L'\0');
    // The card's photo may be left to the plug-in: its own temporary file.
    if (path.empty()) continue;
    const policy::PathCheck check = policy::CheckPagePath(access.policy, path);
    if (!check.allowed) {
      // As it was refused: a relative name with the folder it was taken in.
      const std::wstring shown = check.fullPath.empty() ? std::wstring(texts[i].get()) : check.fullPath;
      WriteOperationLogNotice(
          Widen(MethodNames[method.id]),
          FormatText(L"路径 %s 被拒绝(%s)，返回 -7", shown.c_str(), check.rule.c_str()));
      return false;
    }
    if (check.fullPath != path) {
      std::unique_ptr<wchar_t[]> full(new (std::nothrow) wchar_t[check.fullPath.size() + 1]);
      if (!full) return false;
      check.fullPath.copy(full.get(), check.fullPath.size());
      full[check.fullPath.size()] = L'\0';
      texts[i] = std::move(full);
    }
  }
  return true;
}
