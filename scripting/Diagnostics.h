// Diagnostic texts of the self-test and of the scriptable object go to the
// process's standard output, flushed at once so that a browser that dies
// next still shows them.
#pragma once

void PrintDiagnostic(const char* text);
