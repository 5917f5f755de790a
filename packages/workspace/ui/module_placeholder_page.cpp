/*
 * Builds the widget trees of the two placeholder pages, each a single WorkPanel laid out without
 * margins. The module placeholder gives the panel its header slot as the title, so the workspace's
 * navigation appears there. The settings placeholder uses a fixed title and a change-password
 * button instead, and never places its header slot.
 */
#include "workspace/ui/workspace_module_pages.h"

#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/developer/widget_source.h"
#include "foundation/ui/layout/work_panel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace workspace {

ModulePlaceholderPage::ModulePlaceholderPage(QWidget* header, QWidget* parent) : ModuleHostPage(parent)
{
    setObjectName(QStringLiteral("module-placeholder"));
    auto* text = new QLabel(kText);
    text->setObjectName(QStringLiteral("module-placeholder-text"));
    text->setAlignment(Qt::AlignCenter);
    // The base constructor has already made the slot, so it can be placed here before setHeader()
    // fills it.
    auto* panel = new foundation::WorkPanel(text, headerSlot());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    setHeader(header);
}

SettingsPlaceholderPage::SettingsPlaceholderPage(const QString& nickname, std::function<void()> onChangePassword,
                                                 QWidget* parent)
    : ModuleHostPage(parent)
{
    setObjectName(QStringLiteral("settings-placeholder"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // This stretch and the one after the labels share the spare height, which keeps the pair
    // vertically centred.
    column->addStretch();
    auto* name = new QLabel(nickname);
    name->setObjectName(QStringLiteral("settings-placeholder-name"));
    name->setAlignment(Qt::AlignCenter);
    // A nickname is free text; under QLabel's automatic format, one that looks like HTML would be
    // rendered as rich text.
    name->setTextFormat(Qt::PlainText);
    auto* text = new QLabel(ModulePlaceholderPage::kText);
    text->setObjectName(QStringLiteral("module-placeholder-text"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    column->addWidget(text);
    column->addStretch();
    auto* title = foundation::AppDialogHeader::titleText(kTitle);
    auto* change = foundation::recordSource(new foundation::ActionButton(kChangePassword, std::move(onChangePassword)));
    change->setObjectName(QStringLiteral("settings-change-password"));
    auto* panel = new foundation::WorkPanel(body, title, {change});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
}

} // namespace workspace
