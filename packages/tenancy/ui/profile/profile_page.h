#pragma once

#include "tenancy/data/repositories/profile_repository.h"

#include "workspace/module_registry.h"
#include "workspace/ui/module_pages.h"

#include <memory>

namespace tenancy {

class ProfileView;
class ProfileViewModel;

// The personal settings page: the own profile over the snapshot's values
// until the server's arrive; every accepted profile is patched into the
// session, so the sidebar follows at once.
class ProfileSettingsPage : public workspace::ModuleHostPage {
    Q_OBJECT
public:
    ProfileSettingsPage(std::shared_ptr<ProfileRepository> repository, const workspace::ModulePageContext& context,
                        QWidget* parent = nullptr);
    ~ProfileSettingsPage() override;

    ProfileViewModel* viewModel() const noexcept { return model_; }
    ProfileView* view() const noexcept { return view_; }

private:
    ProfileViewModel* model_ = nullptr;
    ProfileView* view_ = nullptr;
};

} // namespace tenancy
