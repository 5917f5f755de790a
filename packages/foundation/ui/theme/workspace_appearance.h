#pragma once

// The workspace's own light or dark decision, carried down the widget tree.
// The shell applies one to its root; components below ask isLight() instead of
// the application's theme. Applying it also gives the subtree the matching
// palette and style sheet, so every child repaints (a PaletteChange reaches
// each of them, which is how kit widgets re-sync their look).

#include <optional>

class QWidget;

namespace foundation {

class WorkspaceAppearance {
public:
    explicit WorkspaceAppearance(std::optional<bool> light = std::nullopt) : light(light) {}

    std::optional<bool> light;

    bool updateShouldNotify(const WorkspaceAppearance& old) const { return light != old.light; }

    // Installs this appearance on `root` (none removes it: the subtree follows
    // the application's theme again). Does nothing when it is unchanged.
    void applyTo(QWidget* root) const;

    // The appearance set directly on `widget`, none when there is none.
    static WorkspaceAppearance on(const QWidget* widget);

    // The `light` of the nearest appearance at or above `context` that has one;
    // otherwise whether the application's theme is light.
    static bool isLight(const QWidget* context);

    bool operator==(const WorkspaceAppearance&) const = default;
};

} // namespace foundation
