#include "commands/CardCommands.h"

std::wstring ReadIDCard(CommandState&, CommandArguments) { return std::wstring(); }
std::wstring EncodeBase64(CommandState&, CommandArguments) { return std::wstring(); }
