// No exception may leave the DLL. A failed allocation (or, in principle, a
// failed lock) is all that can throw here; the exported function then
// answers its failure value.
#pragma once

template <typename Result, typename Body>
Result RunNoThrow(Result failed, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failed;
  }
}

template <typename Body>
void RunNoThrow(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}
