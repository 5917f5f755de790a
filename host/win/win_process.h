#pragma once

// The program's start-up steps that are plain Windows calls.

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
// The client's own files beside the executable: Qt's plugins under
// "data\plugins". Empty when the platform plugin is not there, since the
// client cannot open a window without it.
std::wstring pluginFolder(const std::wstring& executableFolder);
// A console of the program's own, for a start under a debugger.
void openDebugConsole();
void setApplicationIdentity();

} // namespace host::win
