/*
 * Builds a page that shows a centred text inside a work panel.
 */
#include "app/workspace_module_pages.h"

#include "foundation/ui/widget_source.h"
#include "foundation/ui/work_panel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace app {

ModulePlaceholderPage::ModulePlaceholderPage(QWidget* header, QWidget* parent) : ModuleHostPage(parent)
{
    setObjectName(QStringLiteral("module-placeholder"));
    auto* text = new QLabel(kText);
    text->setObjectName(QStringLiteral("module-placeholder-text"));
    text->setAlignment(Qt::AlignCenter);
    auto* panel = new foundation::WorkPanel(text, headerSlot());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // This layout is installed on the page, so adding the panel makes the page its parent and Qt
    // deletes it along with the page.
    layout->addWidget(panel);
    setHeader(header);
}

} // namespace app
