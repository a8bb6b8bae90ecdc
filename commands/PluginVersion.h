// The plug-in's product version, read from its own version resource.
#pragma once

#include <string>

// Sets versionText to "major.minor.build.revision". A product version of 0.0
// leaves versionText as it was. false when the resource cannot be read.
bool ReadPluginVersion(std::wstring* versionText);
