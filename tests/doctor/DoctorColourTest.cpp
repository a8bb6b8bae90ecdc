// The verdicts in colour when the doctor writes to a console window, and
// plain text when its output is redirected (ConsoleRun's pipe elsewhere).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/doctor/DoctorFixture.h"

namespace {

struct Cell {
  wchar_t character;
  WORD attributes;
};

// Runs the console program on this process's own new console and reads back
// what it left in the screen buffer, row by row.
std::vector<std::vector<Cell>> RunOnAConsole(const std::wstring& arguments) {
  std::vector<std::vector<Cell>> rows;
  FreeConsole();
  if (!AllocConsole()) return rows;
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  const HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inheritable, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) {
    FreeConsole();
    return rows;
  }
  // Room for the whole report.
  SetConsoleScreenBufferSize(screen, COORD{info.dwSize.X, 400});
  std::wstring command =
      L"\"" + doctor_testing::TestProgramFolder() + L"\\npvistrel-console.exe\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = screen;
  startup.hStdError = screen;
  startup.hStdInput = nullptr;
  PROCESS_INFORMATION process = {};
  if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, 120000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    GetConsoleScreenBufferInfo(screen, &info);
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
      std::vector<wchar_t> text(static_cast<size_t>(info.dwSize.X));
      std::vector<WORD> attributes(text.size());
      DWORD read = 0;
      ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(text.size()), COORD{0, y},
                                  &read);
      ReadConsoleOutputAttribute(screen, attributes.data(), static_cast<DWORD>(attributes.size()),
                                 COORD{0, y}, &read);
      std::vector<Cell> row;
      for (size_t x = 0; x < text.size(); ++x) row.push_back({text[x], attributes[x]});
      rows.push_back(row);
    }
  }
  CloseHandle(screen);
  FreeConsole();
  return rows;
}

std::wstring Text(const std::vector<Cell>& row, size_t from, size_t count) {
  std::wstring text;
  for (size_t x = from; x < from + count && x < row.size(); ++x) text += row[x].character;
  return text;
}

TEST(DoctorOnAConsole, ColoursEachVerdictAndNothingElse) {
  // Its report goes into a profile of its own.
  testing_util::TempFolder profile;
  wchar_t saved[MAX_PATH] = {};
  const std::wstring savedProfile(saved, GetEnvironmentVariableW(L"USERPROFILE", saved, MAX_PATH));
  SetEnvironmentVariableW(L"USERPROFILE", profile.path().c_str());
  const std::vector<std::vector<Cell>> rows = RunOnAConsole(L"--doctor --no-device");
  SetEnvironmentVariableW(L"USERPROFILE", savedProfile.empty() ? nullptr : savedProfile.c_str());
  ASSERT_FALSE(rows.empty()) << "no console to be had";
  const WORD plain = rows[0][0].attributes & 0x0F;
  const struct {
    const wchar_t* word;
    WORD colour;
  } verdicts[] = {{L"ok", FOREGROUND_GREEN | FOREGROUND_INTENSITY},
                  {L"warning", FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY},
                  {L"fault", FOREGROUND_RED | FOREGROUND_INTENSITY}};
  size_t coloured = 0;
  for (const std::vector<Cell>& row : rows) {
    for (const auto& verdict : verdicts) {
      const std::wstring word = verdict.word;
      if (Text(row, 0, word.size() + 1) != word + L" ") continue;
      ++coloured;
      for (size_t x = 0; x < word.size(); ++x)
        EXPECT_EQ(row[x].attributes & 0x0F, verdict.colour) << "the verdict " << coloured;
      EXPECT_EQ(row[word.size() + 2].attributes & 0x0F, plain) << "the rest of the line";
    }
  }
  std::string seen;  // the first rows, for the message
  for (size_t y = 0; y < rows.size() && y < 8; ++y) {
    for (const Cell& c : rows[y]) seen += static_cast<char>(c.character < 128 ? c.character : '?');
    seen += "\n";
  }
  EXPECT_GT(coloured, 10u) << "no finding lines on the console; it shows:\n" << seen;
}

}  // namespace
