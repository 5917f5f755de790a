#pragma once

// The program's start-up steps that are plain Windows calls.

#include "host/win/engine_embedding.h"

#include <string>
#include <vector>

namespace host::win {

// WideCharToMultiByte, strict: none or an invalid text (an unpaired surrogate) gives "".
std::string toUtf8(const wchar_t* text);
// Every argument after the program name, as UTF-8.
std::vector<std::string> argumentsFrom(const wchar_t* commandLine);
std::vector<std::string> argumentsFromCommandLine();
// The folder of the running executable, never the working directory.
std::wstring executableFolder();
// The engine's files under the executable's "data" folder.
EngineProject engineProject(const std::wstring& folder, std::vector<std::string> arguments);
void openDebugConsole(EngineEmbedding& engine);
void setApplicationIdentity();

} // namespace host::win
