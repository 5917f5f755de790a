#pragma once

// The window the tenancy screens are driven in: a toast host around the page
// a screen goes into.

#include "foundation/ui/feedback/app_toast.h"

#include "support/event_loop.h"
#include "support/virtual_timers.h"

#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tenancy::testing {

class ScreenFixture : public ::testing::Test {
protected:
    // With heldToasts a toast stays until its timer is advanced.
    void openWindow(QSize size, bool heldToasts)
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        host = new foundation::AppToastHost(window.get());
        layout->addWidget(host);
        page = new QWidget;
        new QVBoxLayout(page);
        host->setChild(page);
        if (heldToasts) {
            host->setTimerFactory([this] { return toastTimers.make(); });
        }
        window->show();
        testsupport::drainEvents();
    }

    // The shown widget of that name, or null.
    QWidget* find(const QString& name) const
    {
        for (QWidget* w : window->findChildren<QWidget*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }

    std::unique_ptr<QWidget> window;
    foundation::AppToastHost* host = nullptr;
    QWidget* page = nullptr;
    testsupport::VirtualTimers toastTimers;  // used only with heldToasts
};

} // namespace tenancy::testing
