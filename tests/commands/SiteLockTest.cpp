// The site lock through the real plug-in: which pages reach the device,
// what an unlisted page gets, the paths a page may name, the question put
// to the user, and the one log line of each refusal.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "policy/AskDialog.h"
#include "policy/SiteLock.h"
#include "tests/commands/CommandFixture.h"
#include "tests/support/ScratchRegistry.h"

namespace {

using testing_util::ScratchRegistry;
const HKEY kMachine = HKEY_LOCAL_MACHINE;
const HKEY kUser = HKEY_CURRENT_USER;

// One element on a page of its own address, made after the policy is set.
struct Page {
  Page(host::Browser& browser, host::PluginModule& module, const std::string& href,
       const host::BrowserQuirks& quirks = {})
      : page(browser), element(module, page) {
    page.SetLocation(href);
    element.quirks = quirks;
  }
  bool Open(host::Browser& browser) {
    if (element.New() != NPERR_NO_ERROR || element.SetWindow(320, 240) != NPERR_NO_ERROR)
      return false;
    if (element.GetScriptableObject(&object) != NPERR_NO_ERROR || object == nullptr) return false;
    browser_ = &browser;
    return true;
  }
  ~Page() {
    if (object != nullptr) browser_->ReleaseObject(object);
  }
  PageResult Call(const std::string& method, const std::vector<std::string>& texts = {}) {
    std::vector<NPVariant> args;
    for (const std::string& text : texts) args.push_back(host::StringArg(text));
    host::OwnedVariant value(*browser_);
    PageResult result;
    result.succeeded = browser_->ScriptCall(element.npp(), object, method, args, &value);
    result.type = value.type();
    if (value.type() == NPVariantType_Int32) result.number = value.AsInt();
    if (value.type() == NPVariantType_String) result.text = value.AsString();
    return result;
  }

  host::Page page;
  host::InstanceHost element;  // goes before its page
  NPObject* object = nullptr;
  host::Browser* browser_ = nullptr;
};

class SiteLock : public CommandTest {
 protected:
  size_t CountLines(const std::wstring& part) {
    const std::vector<std::wstring> lines = LogLines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& l) {
      return l.find(part) != std::wstring::npos;
    }));
  }
};

// GetDeviceCount answers the simulator's count (1) to a page that may use
// the device, -6 to one that may not.
TEST_F(SiteLock, WhichOriginsReachTheDevice) {
  using Setup = std::function<void()>;
  const Setup none = [] {};
  const Setup listed = [] {
    ScratchRegistry::SetMultiString(kMachine, policy::kSettingsKey, L"AllowedOrigins",
                                    {L"https://counter.bank.example", L"https://*.branch.example",
                                     L"http://plain.example, https://port.example:8443"});
  };
  const Setup noLocal = [] {
    ScratchRegistry::SetDword(kUser, policy::kSettingsKey, L"AllowLocalPages", 0);
  };
  struct Case {
    const char* what;
    Setup policy;
    std::string href;
    const char* reportedOrigin;  // what NPNVdocumentOrigin says; null: the page's own
    bool refuseDocumentOrigin;
    bool allowed;
  } cases[] = {
      {"exact", listed, "https://counter.bank.example/q", nullptr, false, true},
      {"case", listed, "https://COUNTER.Bank.example/", "HTTPS://COUNTER.Bank.example", false, true},
      {"default port", listed, "https://counter.bank.example:443/", nullptr, false, true},
      {"other port", listed, "https://counter.bank.example:8443/", nullptr, false, false},
      {"listed port", listed, "https://port.example:8443/", nullptr, false, true},
      {"other scheme", listed, "http://counter.bank.example/", nullptr, false, false},
      {"http listed as http", listed, "http://plain.example/", nullptr, false, true},
      {"wildcard", listed, "https://a.branch.example/", nullptr, false, true},
      {"wildcard, not the domain itself", listed, "https://branch.example/", nullptr, false, false},
      {"unlisted", listed, "https://evil.example/", nullptr, false, false},
      {"null origin", listed, "https://counter.bank.example/", "null", true, true},
      {"opaque origin", none, "data:text/html,x", nullptr, false, false},
      {"no origin at all", none, "", "", false, false},
      {"location when the origin is refused", listed, "https://counter.bank.example/", nullptr,
       true, true},
      {"unlisted by location", listed, "https://evil.example/", nullptr, true, false},
      {"file page", none, "file:///C:/pages/counter.html", nullptr, false, true},
      {"file page, local pages off", noLocal, "file:///C:/pages/counter.html", nullptr, false,
       false},
      {"localhost", none, "http://localhost:8080/", nullptr, false, true},
      {"127.0.0.1", none, "https://127.0.0.1:9443/", nullptr, false, true},
      {"[::1]", none, "http://[::1]:3000/", nullptr, false, true},
      {"localhost, local pages off", noLocal, "http://localhost/", nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchRegistry registry;
    c.policy();
    host::BrowserQuirks quirks;
    quirks.refuseDocumentOrigin = c.refuseDocumentOrigin;
    Page page(browser, module, c.href, quirks);
    if (c.reportedOrigin != nullptr) page.page.SetDocumentOrigin(c.reportedOrigin);
    ASSERT_TRUE(page.Open(browser));
    EXPECT_EQ(page.Call("GetDeviceCount").number, c.allowed ? 1 : -6);
  }
}

TEST_F(SiteLock, APolicyKeyHidesTheOthersAndWrongTypesCountAsAbsent) {
  ScratchRegistry registry;
  ScratchRegistry::SetMultiString(kUser, policy::kSettingsKey, L"AllowedOrigins",
                                  {L"https://user.example"});
  {
    Page page(browser, module, "https://user.example/");
    ASSERT_TRUE(page.Open(browser));
    EXPECT_EQ(page.Call("GetDeviceCount").number, 1);
  }
  ScratchRegistry::SetString(kMachine, policy::kGroupPolicyKey, L"AllowedOrigins",
                             L"https://user.example");
  Page page(browser, module, "https://user.example/");
  ASSERT_TRUE(page.Open(browser));
  EXPECT_EQ(page.Call("GetDeviceCount").number, -6) << "the user's list reached past the policy";
  EXPECT_EQ(CountLines(L"SiteLock：策略值无效"), 1u);
  EXPECT_EQ(CountLines(L"AllowedOrigins: not REG_MULTI_SZ"), 1u);
}

TEST_F(SiteLock, AnUnlistedPageGetsNothingButOneLogLine) {
  ScratchRegistry registry;
  Page page(browser, module, "https://unlisted.example/counter");
  ASSERT_TRUE(page.Open(browser));
  QelSim_ClearJournal();
  struct Call {
    const char* method;
    std::vector<std::string> args;
  } calls[] = {
      {"InitDevice", {}}, {"StartDevice", {"0"}}, {"StopDevice", {"0"}}, {"ReleaseDevice", {}},
      {"GetDeviceCount", {}}, {"GetVersion", {}}, {"SetResolution", {"0", "640", "480"}},
      {"GetResolution", {"0"}}, {"SetDeviceAngle", {"0", "90"}}, {"SetCutPageType", {"0", "1"}},
      {"SetColorMode", {"0", "1"}}, {"SetImagePara", {"0", "1", "2"}},
      {"SetDevicePara", {"0", "1", "2"}}, {"CaptureImage", {"0", "C:\\a.jpg"}},
      {"StartRecordingVideo", {"0", "C:\\v.avi"}}, {"StopRecordingVideo", {"0"}},
      {"MakeMultiPageFile", {"C:\\p.pdf", "0", "0"}},
      {"Merge2Images", {"C:\\a.jpg", "C:\\b.jpg", "C:\\c.jpg", "1"}}, {"ReadIDCard", {""}},
      {"EncodeBase64", {"C:\\windows\\win.ini"}}, {"FaceVertify", {"C:\\a.jpg", "C:\\b.jpg"}},
      {"RecognizeBarcode", {"C:\\a.jpg"}}, {"GetDeviceDetails", {}},
      {"StartLivingRecognize", {"0", "1", "100"}}, {"InitFingerRecognizer", {}},
      {"ReleaseFingerRecognizer", {}}, {"CaptureFinger", {"C:\\f.dat"}},
      {"MatchFinger", {"C:\\f.dat", "C:\\g.dat"}}, {"StartDevice", {}},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.method);
    const PageResult r = page.Call(c.method, c.args);
    EXPECT_TRUE(r.succeeded);
    const std::string method = c.method;
    if (method == "ReleaseDevice" || method == "ReleaseFingerRecognizer") {
      EXPECT_EQ(r.type, NPVariantType_Void);
    } else if (method == "GetVersion" || method == "GetResolution" || method == "ReadIDCard" ||
               method == "EncodeBase64" || method == "RecognizeBarcode" ||
               method == "GetDeviceDetails") {
      EXPECT_EQ(r.type, NPVariantType_String);
      EXPECT_EQ(r.text, "");
    } else {
      EXPECT_EQ(r.type, NPVariantType_Int32);
      EXPECT_EQ(r.number, -6);
    }
  }
  EXPECT_EQ(Journal(), Lines{}) << "the SDK was called";
  // What reaches nothing still answers.
  EXPECT_TRUE(page.Call("foo", {"x"}).succeeded);
  host::OwnedVariant value(browser);
  EXPECT_TRUE(browser.ScriptGet(page.element.npp(), page.object, "bar", &value));
  EXPECT_EQ(value.type(), NPVariantType_Int32);
  value.Reset();
  EXPECT_TRUE(browser.ScriptGet(page.element.npp(), page.object, "PluginType", &value));
  EXPECT_EQ(value.type(), NPVariantType_Object);
  value.Reset();
  EXPECT_TRUE(browser.ScriptCallDefault(page.element.npp(), page.object, {}, &value));
  EXPECT_EQ(value.type(), NPVariantType_String);
  value.Reset();
  // The start-up check's object is the page's too.
  const NPVariant pluginobj = page.page.Property("pluginobj");
  ASSERT_EQ(pluginobj.type, NPVariantType_Object);
  EXPECT_TRUE(browser.ScriptCall(page.element.npp(), pluginobj.value.objectValue, "GetDeviceCount",
                                 {}, &value));
  EXPECT_EQ(value.AsInt(), -6);

  // One line for the instance, before any InitDevice, naming the origin and
  // the key to set.
  EXPECT_EQ(CountLines(L"SiteLock：网页来源 https://unlisted.example 不在允许列表中"), 1u);
  EXPECT_EQ(CountLines(L"HKLM\\Software\\npVistrel 的 AllowedOrigins"), 1u);
  Page second(browser, module, "https://unlisted.example/");
  ASSERT_TRUE(second.Open(browser));
  EXPECT_EQ(second.Call("GetDeviceCount").number, -6);
  EXPECT_EQ(CountLines(L"SiteLock：网页来源 https://unlisted.example"), 2u) << "one per instance";
}

TEST_F(SiteLock, PathsOutsideTheRulesAreRefusedBeforeTheSdk) {
  ScratchRegistry registry;
  testing_util::TempFolder allowed;
  ScratchRegistry::SetMultiString(kMachine, policy::kSettingsKey, L"AllowedFolders",
                                  {allowed.path()});
  Page page(browser, module, "http://localhost/");
  ASSERT_TRUE(page.Open(browser));
  QelSim_SetResult("Qel_CaptureImage", 1);
  QelSim_SetResult("Qel_MatchFinger", 1);
  QelSim_ClearJournal();
  const std::string inside = host::WideToUtf8(allowed / L"a.jpg");
  EXPECT_EQ(page.Call("CaptureImage", {"0", inside}).number, 0);
  EXPECT_EQ(page.Call("CaptureImage", {"0", "C:\\Windows\\a.jpg"}).number, -7);
  EXPECT_EQ(page.Call("CaptureImage", {"0", "\\\\some.host\\share\\a.jpg"}).number, -7);
  EXPECT_EQ(page.Call("MatchFinger", {inside, "C:\\a.dat"}).number, -7) << "the second path";
  EXPECT_EQ(page.Call("EncodeBase64", {"C:\\windows\\win.ini"}).text, "");
  EXPECT_EQ(Journal(), (Lines{L"Qel_CaptureImage(0, \"" + (allowed / L"a.jpg") + L"\")"}));
  EXPECT_EQ(CountLines(L"CaptureImage：路径 C:\\Windows\\a.jpg 被拒绝(outside the allowed folders)，返回 -7"),
            1u);
  EXPECT_EQ(CountLines(L"CaptureImage：路径 \\\\some.host\\share\\a.jpg 被拒绝(network path)"), 1u);
  EXPECT_EQ(CountLines(L"EncodeBase64：路径 C:\\windows\\win.ini 被拒绝"), 1u);

  // A relative name is refused as the full path it was taken as; a NUL in
  // the page's text is refused for itself, not cut off before the check.
  EXPECT_EQ(page.Call("CaptureImage", {"0", "scan.jpg"}).number, -7);
  EXPECT_EQ(page.Call("CaptureImage", {"0", inside + std::string("\0.exe", 5)}).number, -7);
  EXPECT_EQ(Journal().size(), 1u) << "neither reached the SDK";
  EXPECT_EQ(CountLines(L"CaptureImage：路径 " + (profile / L"npVistrelCaptures\\scan.jpg") +
                       L" 被拒绝(outside the allowed folders)，返回 -7"),
            1u);
  EXPECT_EQ(CountLines(L"CaptureImage：路径 " + (allowed / L"a.jpg") + L" 被拒绝(embedded NUL)，返回 -7"), 1u);
}

TEST_F(SiteLock, RelativePathsReachTheSdkAsFullPathsInTheCapturesFolder) {
  ScratchRegistry registry;
  Page page(browser, module, "http://localhost/");
  ASSERT_TRUE(page.Open(browser));
  QelSim_SetResult("Qel_CaptureImage", 1);
  QelSim_ClearJournal();
  EXPECT_EQ(page.Call("CaptureImage", {"0", "scan.jpg"}).number, 0);
  EXPECT_EQ(Journal(),
            (Lines{L"Qel_CaptureImage(0, \"" + (profile / L"npVistrelCaptures\\scan.jpg") + L"\")"}));
  EXPECT_TRUE(testing_util::IsFolder(profile / L"npVistrelCaptures"));
}

// The question's dialog of this process (test programs of both code pages
// run at once on one desktop); null while there is none.
HWND FindOwnDialog() {
  for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, policy::kAskDialogTitle); w != nullptr;
       w = FindWindowExW(nullptr, w, nullptr, policy::kAskDialogTitle)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId()) return w;
  }
  return nullptr;
}

// Presses one of the dialog's buttons (or Enter) from another thread while
// the call waits in the dialog, if a dialog comes within waitMs.
class DialogAnswerer {
 public:
  DialogAnswerer(int button, bool byEnter, DWORD waitMs) {
    thread_ = std::thread([this, button, byEnter, waitMs] {
      const DWORD start = GetTickCount();
      while (GetTickCount() - start < waitMs) {
        HWND dialog = FindOwnDialog();
        if (dialog != nullptr && IsWindowVisible(dialog)) {
          owner = GetWindow(dialog, GW_OWNER);
          allowAlwaysEnabled = IsWindowEnabled(GetDlgItem(dialog, policy::kAllowAlwaysButton));
          ++seen;
          if (byEnter) PostMessageW(dialog, WM_KEYDOWN, VK_RETURN, 0);
          else PostMessageW(GetDlgItem(dialog, button), BM_CLICK, 0, 0);
          return;
        }
        Sleep(20);
      }
    });
  }
  ~DialogAnswerer() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<int> seen{0};
  std::atomic<HWND> owner{nullptr};
  std::atomic<bool> allowAlwaysEnabled{false};

 private:
  std::thread thread_;
};

TEST_F(SiteLock, TheUserIsAskedOnceAndTheAnswersThatAreKeptStay) {
  ScratchRegistry registry;
  ScratchRegistry::SetDword(kMachine, policy::kSettingsKey, L"AskUnlistedOrigins", 1);
  struct Case {
    const char* origin;
    int button;
    bool byEnter;  // Enter takes the default button: Block
    int answer;    // of GetDeviceCount
    bool askedAgain;  // by a second element of the same origin
    policy::RememberedAnswer kept;
  } cases[] = {
      {"https://always.example", policy::kAllowAlwaysButton, false, 1, false,
       policy::RememberedAnswer::kAllow},
      {"https://once.example", policy::kAllowOnceButton, false, 1, true,
       policy::RememberedAnswer::kNone},
      {"https://block.example", policy::kBlockButton, true, -6, false,
       policy::RememberedAnswer::kBlock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    Page page(browser, module, std::string(c.origin) + "/");
    ASSERT_TRUE(page.Open(browser));
    DialogAnswerer first(c.button, c.byEnter, 5000);
    EXPECT_EQ(page.Call("GetDeviceCount").number, c.answer);
    first.Join();
    EXPECT_EQ(first.seen, 1);
    EXPECT_EQ(first.owner, GetAncestor(page.element.Window(), GA_ROOT))
        << "not modal over the plug-in window";
    EXPECT_TRUE(first.allowAlwaysEnabled);
    DialogAnswerer none(policy::kBlockButton, true, 500);
    EXPECT_EQ(page.Call("GetDeviceCount").number, c.answer);
    none.Join();
    EXPECT_EQ(none.seen, 0) << "asked again by the same element";
    EXPECT_EQ(policy::RememberedAnswerFor(c.origin), c.kept);

    Page second(browser, module, std::string(c.origin) + "/");
    ASSERT_TRUE(second.Open(browser));
    DialogAnswerer again(policy::kAllowOnceButton, false, c.askedAgain ? 5000 : 500);
    EXPECT_EQ(second.Call("GetDeviceCount").number, c.askedAgain ? 1 : c.answer);
    again.Join();
    EXPECT_EQ(again.seen, c.askedAgain ? 1 : 0);
  }
}

// While the question is on screen, the dialog's message loop still runs
// page events; a page function that calls in then is refused, not asked a
// second time.
TEST_F(SiteLock, ACallFromAPageEventWhileAskingIsRefusedWithoutASecondDialog) {
  ScratchRegistry registry;
  ScratchRegistry::SetDword(kMachine, policy::kSettingsKey, L"AskUnlistedOrigins", 1);
  Page page(browser, module, "https://reentrant.example/");
  page.page.DefineFunction("CatchButtonMessage");
  std::vector<int> inner;
  page.page.SetCallListener([&](const std::string& function, const host::RecordedCall&) {
    if (function == "CatchButtonMessage") inner.push_back(page.Call("GetDeviceCount").number);
  });
  ASSERT_TRUE(page.Open(browser));
  const HWND window = page.element.Window();
  std::thread presser([window] {
    HWND dialog = nullptr;
    for (int i = 0; i < 250 && (dialog == nullptr || !IsWindowVisible(dialog)); ++i) {
      Sleep(20);
      dialog = FindOwnDialog();
    }
    if (dialog == nullptr) return;
    SendMessageW(window, 50001, 7, 0);  // the camera's button, handled under the dialog
    Sleep(300);                          // a second dialog would be up by now
    for (HWND d = FindOwnDialog(); d != nullptr;
         d = FindOwnDialog()) {
      PostMessageW(GetDlgItem(d, policy::kAllowOnceButton), BM_CLICK, 0, 0);
      Sleep(300);
    }
  });
  EXPECT_EQ(page.Call("GetDeviceCount").number, 1);
  presser.join();
  EXPECT_EQ(inner, std::vector<int>{-6});
}

TEST_F(SiteLock, UnderGroupPolicyAnAllowanceIsNotKept) {
  ScratchRegistry registry;
  ScratchRegistry::SetDword(kMachine, policy::kGroupPolicyKey, L"AskUnlistedOrigins", 1);
  Page page(browser, module, "https://gp.example/");
  ASSERT_TRUE(page.Open(browser));
  DialogAnswerer answerer(policy::kAllowOnceButton, false, 5000);
  EXPECT_EQ(page.Call("GetDeviceCount").number, 1);
  answerer.Join();
  EXPECT_EQ(answerer.seen, 1);
  EXPECT_FALSE(answerer.allowAlwaysEnabled) << "Allow always offered under Group Policy";
}

}  // namespace
