#include "SimulatorTesting.h"

std::wstring ReadJournal() {
  const int length = QelSim_ReadJournal(nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'#');
  EXPECT_EQ(length, QelSim_ReadJournal(&text[0], length + 1));
  text.resize(length);
  return text;
}

std::vector<std::wstring> ReadJournalLines() {
  const std::wstring journal = ReadJournal();
  std::vector<std::wstring> lines;
  if (journal.empty()) {
    return lines;
  }
  std::size_t start = 0;
  for (std::size_t end; (end = journal.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
    lines.push_back(journal.substr(start, end - start));
  }
  lines.push_back(journal.substr(start));
  return lines;
}

CardBuffers::CardBuffers() {
  for (int capacity : kQelCardFieldCapacity) {
    fields_.emplace_back(capacity);
  }
}

int CardBuffers::Read(const wchar_t* photoPath) {
  std::vector<WideBuffer>& f = fields_;
  return Qel_ReadIDCard(f[0].data(), f[1].data(), f[2].data(), f[3].data(), f[4].data(),
                        f[5].data(), f[6].data(), f[7].data(), f[8].data(), f[9].data(),
                        f[10].data(), f[11].data(), f[12].data(), photoPath);
}
