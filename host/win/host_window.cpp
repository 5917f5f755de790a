/*
 * Hosts the engine's view in a Win32 window and connects the app's update calls to
 * ClientUpdateChannel. Update work runs on detached threads, which reach the window only by
 * posting messages; handleMessage then forwards progress to the app. The update channel depends on
 * the view controller, so it is created after it and released before it.
 */
#include "host/win/host_window.h"

#include <system_error>
#include <thread>

namespace host::win {

namespace {

// Workers hold this after the window is gone; posting to a destroyed window fails harmlessly.
class WindowMessagePlatform final : public ChannelPlatform {
public:
    explicit WindowMessagePlatform(HWND window) : window_(window) {}

    // The thread is detached and nobody joins it, so the work must own whatever it uses. False
    // means that no thread could be started and the work will not run.
    bool startWorker(std::function<void()> work) override
    {
        try {
            std::thread(std::move(work)).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }
    void postProgress(std::uintptr_t wParam) override { PostMessageW(window_, progressMessage, wParam, 0); }
    void postClose() override { PostMessageW(window_, WM_CLOSE, 0, 0); }

private:
    HWND window_;
};

} // namespace

WindowsClientUpdateChannel::WindowsClientUpdateChannel(EngineViewController& engine, HWND mainWindow,
                                                       ClientUpdater& updater, std::string feedUrl)
    : channel_(engine.methodChannel(clientUpdatesChannelName))
{
    // The callback below keeps this raw pointer, which stays valid because the destructor releases
    // updates_ before channel_.
    EngineMethodChannel* channel = channel_.get();
    updates_ = std::make_unique<ClientUpdateChannel>(
        updater, std::make_shared<WindowMessagePlatform>(mainWindow), std::move(feedUrl),
        [channel](std::optional<std::uint32_t> percent) { channel->invokeMethod("downloadProgress", percent); });
    channel_->setMethodCallHandler(
        [this](const std::string& method, const ChannelArgument& argument, ChannelReply reply) {
            updates_->handle(method, argument, std::move(reply));
        });
}

WindowsClientUpdateChannel::~WindowsClientUpdateChannel()
{
    // Calls are stopped first, since the handler uses updates_.
    channel_->setMethodCallHandler({});
    updates_.reset();
    channel_.reset();
}

HostWindow::HostWindow(EngineEmbedding& engine, EngineProject project, ClientUpdater& updater, std::string feedUrl)
    : Win32Window(engine), project_(std::move(project)), updater_(updater), feedUrl_(std::move(feedUrl))
{
}

HostWindow::~HostWindow()
{
    updateChannel_.reset();
    viewController_.reset();
}

bool HostWindow::onCreate()
{
    if (!Win32Window::onCreate()) {
        return false;
    }
    const RECT frame = clientRect();
    viewController_ = engine_.createViewController(frame.right - frame.left, frame.bottom - frame.top, project_);
    if (!viewController_ || !viewController_->hasEngine() || viewController_->viewWindow() == nullptr) {
        return false;
    }
    for (const char* plugin : {"file_dialogs", "secure_storage", "screen_information",
                               "url_launcher", "window_manager"}) {
        viewController_->registerPlugin(plugin);
    }
    setContent(viewController_->viewWindow());
    updateChannel_ = std::make_unique<WindowsClientUpdateChannel>(*viewController_, windowHandle(), updater_, feedUrl_);
    // Set before the redraw is forced, so the frame it brings can show the window; until then the
    // window is not shown from here.
    viewController_->setNextFrameCallback([this] { show(); });
    viewController_->forceRedraw();
    return true;
}

void HostWindow::onDestroy()
{
    // The destructor repeats these resets, which do nothing on empty pointers.
    updateChannel_.reset();
    viewController_.reset();
}

LRESULT HostWindow::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages can arrive before the view exists or after it is gone. An answer from the engine
    // ends the handling here.
    if (viewController_) {
        if (auto handled = viewController_->handleTopLevelWindowProc(window, message, wParam, lParam)) {
            return *handled;
        }
    }
    if (message == WM_FONTCHANGE && viewController_) {
        viewController_->reloadSystemFonts();
    } else if (message == progressMessage) {
        // Progress posted by a worker may arrive after the channel is released; it is then
        // dropped.
        if (updateChannel_) {
            updateChannel_->sendProgress(progressFromWParam(wParam));
        }
        return 0;
    }
    return Win32Window::handleMessage(window, message, wParam, lParam);
}

} // namespace host::win
