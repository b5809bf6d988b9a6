// Where the running program and the user's application data are, as the system says. No SDL: part of
// the file layer.
#pragma once
#include <string>

// Called once at start-up by the folder choice: the running program file's absolute path in UTF-8;
// empty when the system does not say.
std::string ProgramFilePath();
// Called once at start-up by the folder choice: the system's per-user application data folder in
// UTF-8 (%APPDATA% on Windows); empty where the system has none of its own (Linux keeps the XDG
// variables) or it is unset.
std::string SystemAppDataFolder();
