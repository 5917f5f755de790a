#include "host/win/win_process.h"

#include <shellapi.h>

#include <cstdio>
#include <io.h>

namespace host::win {

std::string toUtf8(const wchar_t* text)
{
    if (text == nullptr) {
        return {};
    }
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
        out.push_back(toUtf8(arguments[i]));
    }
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
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

EngineProject engineProject(const std::wstring& folder, std::vector<std::string> arguments)
{
    // Resolved against the executable, so a start from another folder cannot
    // load a stray app library from there.
    const std::wstring data = folder + L"\\data";
    return {data + L"\\assets", data + L"\\icudtl.dat", data + L"\\app.so", "main", std::move(arguments)};
}

void openDebugConsole(EngineEmbedding& engine)
{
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
    std::ios::sync_with_stdio();
    engine.resynchronizeOutputStreams();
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
