#pragma once

// The frame that every module page of the workspace shares: a host page that
// shows the workspace's navigation (its header) above a feature screen, the
// key that decides when a page is made afresh, and the slot that keeps a page
// for as long as its key stays the same.

#include "authorization/access_snapshot.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace workspace {

// Identity of a shown page. A page lives exactly as long as its key: a change
// of rights, another module or the sidebar's refresh gives another key, and so
// a fresh page with fresh view models.
struct WorkspacePageKey {
    std::optional<authorization::AccessCapabilities> capabilities;
    QStringList values;

    // The workspace's usual key of a module page: capabilities, page code and refresh counter.
    static WorkspacePageKey of(const authorization::AccessCapabilities& capabilities, const QString& code,
                               int refreshGeneration);

    friend bool operator==(const WorkspacePageKey&, const WorkspacePageKey&) = default;
};

// A thin page between the workspace and one feature screen. The header is the
// workspace's navigation for the page (path selectors, tab bar or back
// button); it lives in headerSlot(), which the feature screen places where its
// title goes, and it can be replaced without touching the page's state.
class ModuleHostPage : public QWidget {
    Q_OBJECT
public:
    explicit ModuleHostPage(QWidget* parent = nullptr);

    QWidget* headerSlot() const noexcept { return headerSlot_; }
    virtual QWidget* header() const { return header_; }
    // The page takes `header`; the previous one is deleted. Null leaves the slot empty.
    virtual void setHeader(QWidget* header);

private:
    QWidget* headerSlot_;
    QPointer<QWidget> header_;
};

// A module page whose screen needs some height: it is placed in a vertical
// scroll area whose content is as high as the space offered, but never lower
// than `minimumHeight`, so a short window scrolls instead of squeezing it.
class MinimumHeightPage : public ModuleHostPage {
    Q_OBJECT
public:
    MinimumHeightPage(ModuleHostPage* page, int minimumHeight, QWidget* parent = nullptr);

    ModuleHostPage* page() const noexcept { return page_; }
    QScrollArea* scrollArea() const noexcept { return scroll_; }
    int minimumContentHeight() const noexcept { return minimumHeight_; }

    QWidget* header() const override { return page_->header(); }
    void setHeader(QWidget* header) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitContent();

    ModuleHostPage* page_;
    QScrollArea* scroll_;
    int minimumHeight_;
};

// What the workspace decided to show for one module: the key the page is to
// live under and how to make it when no page of that key is shown.
struct ModulePageDescription {
    WorkspacePageKey key;
    std::function<ModuleHostPage*(QWidget* header)> create;
};

// Holds the one shown module page. Showing a description whose key equals the
// shown page's key keeps that page (and only hands it the new header);
// another key deletes the old page, which releases its view models, and makes
// the new one.
class ModulePageSlot : public QWidget {
    Q_OBJECT
public:
    explicit ModulePageSlot(QWidget* parent = nullptr);

    // Takes `header` in either case. Answers the page now shown.
    ModuleHostPage* show(const ModulePageDescription& description, QWidget* header);
    void clear();

    ModuleHostPage* page() const { return page_; }
    const std::optional<WorkspacePageKey>& key() const noexcept { return key_; }

signals:
    void pageReplaced(ModuleHostPage* page);

private:
    QPointer<ModuleHostPage> page_;
    std::optional<WorkspacePageKey> key_;
};

} // namespace workspace
