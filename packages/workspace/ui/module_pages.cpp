/*
 * Shows one module page at a time and decides when it is replaced. ModulePageSlot keeps its page
 * while the key stays equal and only passes on the new header; otherwise it drops the page and has
 * the description create another. Each page owns a header slot that is hidden while empty, and
 * MinimumHeightPage wraps a page in a scroll area.
 */
#include "workspace/ui/module_pages.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace workspace {

WorkspacePageKey WorkspacePageKey::of(const authorization::AccessCapabilities& capabilities, const QString& code,
                                      int refreshGeneration)
{
    // The generation is part of the key, so raising it from 3 to 4 makes the slot build a new page
    // for the same code.
    return WorkspacePageKey{capabilities, {code, QString::number(refreshGeneration)}};
}

ModuleHostPage::ModuleHostPage(QWidget* parent) : QWidget(parent), headerSlot_(new QWidget(this))
{
    headerSlot_->setObjectName(QStringLiteral("module-header-slot"));
    auto* layout = new QVBoxLayout(headerSlot_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    headerSlot_->hide();
}

void ModuleHostPage::setHeader(QWidget* header)
{
    // Without this return, the header still in use would be scheduled for deletion below.
    if (header == header_) {
        return;
    }
    if (header_ != nullptr) {
        header_->hide();
        // Deleted later, since the call may come from a control inside the old header.
        header_->deleteLater();
        header_->setParent(nullptr);
    }
    header_ = header;
    if (header != nullptr) {
        header->setParent(headerSlot_);
        headerSlot_->layout()->addWidget(header);
        header->show();
    }
    headerSlot_->setVisible(header != nullptr);
    headerSlot_->updateGeometry();
}

MinimumHeightPage::MinimumHeightPage(ModuleHostPage* page, int minimumHeight, QWidget* parent)
    : ModuleHostPage(parent), page_(page), scroll_(new QScrollArea(this)), minimumHeight_(minimumHeight)
{
    setObjectName(QStringLiteral("module-page-scroll-box"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_->setObjectName(QStringLiteral("module-page-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("#module-page-scroll { background: transparent; border: none; }"));
    // The scroll area takes ownership, so the inner page is deleted along with this wrapper.
    scroll_->setWidget(page);
    layout->addWidget(scroll_);
    fitContent();
}

void MinimumHeightPage::setHeader(QWidget* header)
{
    // The inner page shows the header; the wrapper's own slot stays hidden.
    page_->setHeader(header);
}

void MinimumHeightPage::resizeEvent(QResizeEvent* event)
{
    ModuleHostPage::resizeEvent(event);
    fitContent();
}

void MinimumHeightPage::fitContent()
{
    // The content follows the offered height, never below the minimum.
    page_->setMinimumHeight(std::max(minimumHeight_, height()));
    // Equal limits fix the height: with a minimum of 300, an offered 200 gives 300 and scrolls,
    // while 500 gives 500.
    page_->setMaximumHeight(std::max(minimumHeight_, height()));
}

ModulePageSlot::ModulePageSlot(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

ModuleHostPage* ModulePageSlot::show(const ModulePageDescription& description, QWidget* header)
{
    // If the last create gave null, there is no page to keep and the next call tries again, even
    // for an equal key.
    if (page_ != nullptr && key_ == description.key) {
        page_->setHeader(header);
        return page_;
    }
    clear();
    ModuleHostPage* page = description.create(header);
    page_ = page;
    key_ = description.key;
    if (page != nullptr) {
        layout()->addWidget(page);
        page->show();
    }
    // Sent once the page is in place, and also with null when none was made; clear() alone sends
    // nothing.
    emit pageReplaced(page);
    return page;
}

void ModulePageSlot::clear()
{
    if (page_ != nullptr) {
        // The change may come from a control inside the old page (its header's
        // selectors), so the page goes at the end of this event-loop turn;
        // it releases its view models with it.
        ModuleHostPage* old = page_;
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // Forgotten at once, so a show() before the deletion cannot bring the old page back.
    page_ = nullptr;
    key_.reset();
}

} // namespace workspace

#include "moc_module_pages.cpp"
