/*
 * Start-up helpers that stand alone and keep no state; the text and path ones answer a failed
 * Windows call with an empty result, so callers test for empty.
 */
#include "host/win/win_process.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace host::win {

std::string toUtf8(const wchar_t* text)
{
    if (text == nullptr) {
        return {};
    }
    // Length -1 makes both calls count the terminator: 0 is a failure and 1 an empty text. L"é"
    // needs 3 bytes, and the resize below cuts the std::string back to 2.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string out(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), length, nullptr, nullptr) == 0) {
        return {};
    }
    out.resize(static_cast<std::size_t>(length) - 1);
    return out;
}

std::vector<std::string> argumentsFrom(const wchar_t* commandLine)
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
    if (arguments == nullptr) {
        return {};
    }
    std::vector<std::string> out;
    for (int i = 1; i < count; ++i) {
        // An argument that cannot be converted stays as "", so the ones after it keep their
        // positions.
        out.push_back(toUtf8(arguments[i]));
    }
    // The array and its strings are one block, freed by this single call.
    LocalFree(arguments);
    return out;
}

std::vector<std::string> argumentsFromCommandLine()
{
    return argumentsFrom(GetCommandLineW());
}

std::wstring executableFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A length equal to the buffer size means the path was cut, so the buffer doubles, from
        // 260 to 520 characters at first, and the call repeats.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring pluginFolder(const std::wstring& executableFolder)
{
    // Resolved against the executable, so a start from another folder cannot
    // load a stray plugin from there.
    if (executableFolder.empty()) {
        return {};
    }
    const std::wstring plugins = executableFolder + L"\\data\\plugins";
    const DWORD attributes = GetFileAttributesW((plugins + L"\\platforms\\qwindows.dll").c_str());
    // A folder with the DLL's name does not count as the plugin.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    return plugins;
}

void openDebugConsole()
{
    // Fails when the process already has a console; the streams then stay as they are.
    if (AllocConsole() == 0) {
        return;
    }
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    // C++ streams and Qt's messages go through the C streams just reopened.
    std::ios::sync_with_stdio();
}

void setApplicationIdentity()
{
    HMODULE shell = LoadLibraryW(L"shell32.dll");
    if (shell == nullptr) {
        return;
    }
    using SetIdentity = HRESULT(WINAPI*)(PCWSTR);
    if (auto set = reinterpret_cast<SetIdentity>(
            reinterpret_cast<void*>(GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")))) {
        set(L"com.tellwick.corvane");
    }
    FreeLibrary(shell);
}

} // namespace host::win
