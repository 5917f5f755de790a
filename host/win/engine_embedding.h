#pragma once

// The calls the host makes of the UI engine's embedding library, as an
// interface of our own. The engine itself is not part of this build: the
// program links AbsentEngine, whose view controller has no engine, so the
// window is never created and the program ends with exit code 1.

#include "host/portable/client_update_channel.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::win {

struct EngineProject {
    std::wstring assetsPath;
    std::wstring unicodeDataPath;
    std::wstring appLibraryPath;
    std::string entryPoint;
    std::vector<std::string> entryPointArguments;
};

// The engine's messenger as the update channel sees it: calls arrive decoded
// by the engine's standard method encoding, and answers go back through it.
class EngineMethodChannel {
public:
    using Handler = std::function<void(const std::string& method, const ChannelArgument& argument, ChannelReply reply)>;
    virtual ~EngineMethodChannel() = default;
    // An empty handler stops serving calls.
    virtual void setMethodCallHandler(Handler handler) = 0;
    // Sends "downloadProgress" (or another call) to the app; none is null.
    virtual void invokeMethod(const std::string& method, std::optional<std::uint32_t> argument) = 0;
};

class EngineViewController {
public:
    virtual ~EngineViewController() = default;
    virtual bool hasEngine() const = 0;
    virtual HWND viewWindow() const = 0;
    // A channel of the given name on the engine's messenger; owned by the caller.
    virtual std::unique_ptr<EngineMethodChannel> methodChannel(const std::string& name) = 0;
    // The engine's top-level window-procedure hook: an answer when it handled the message.
    virtual std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message, WPARAM wParam,
                                                            LPARAM lParam) = 0;
    virtual void reloadSystemFonts() = 0;
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    virtual void forceRedraw() = 0;
    // Lets the named plugin library register itself through the engine's registrar.
    virtual void registerPlugin(const std::string& name) = 0;
};

class EngineEmbedding {
public:
    virtual ~EngineEmbedding() = default;
    virtual std::unique_ptr<EngineViewController> createViewController(int width, int height,
                                                                       const EngineProject& project) = 0;
    virtual unsigned dpiForMonitor(HMONITOR monitor) = 0;
    virtual void resynchronizeOutputStreams() = 0;
};

// No engine in this build.
class AbsentEngine final : public EngineEmbedding {
public:
    std::unique_ptr<EngineViewController> createViewController(int, int, const EngineProject&) override
    {
        return nullptr;
    }
    unsigned dpiForMonitor(HMONITOR) override { return 96; }
    void resynchronizeOutputStreams() override {}
};

} // namespace host::win
