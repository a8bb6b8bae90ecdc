// The Base64 text of a file as the vendor's SDK gives it: the standard
// alphabet with '=' padding, in lines of 76 characters separated by CR LF
// (none after the last line).
#pragma once

#include <string>

std::string Base64Lines(const std::string& bytes);
