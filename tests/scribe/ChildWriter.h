// The writer that the process test starts as a separate process: the test
// program run again with kChildWriterArgument, the writer's number and its
// count of lines. It takes the log folder and the name of the event that
// lets it start from the environment, and ends with exit code 0 once it has
// written every line.
#pragma once

#include <string>

namespace scribe_test {

constexpr char kChildWriterArgument[] = "--scribe-child-writer";
constexpr wchar_t kFolderVariable[] = L"SCRIBE_TEST_LOG_FOLDER";
constexpr wchar_t kStartEventVariable[] = L"SCRIBE_TEST_START_EVENT";

// The text of line index of writer number writer.
std::wstring ConcurrentLineText(int writer, int index);

int RunChildWriter(int writer, int lineCount);

}  // namespace scribe_test
