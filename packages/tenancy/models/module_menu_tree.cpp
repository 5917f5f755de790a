/*
 * Builds the menu tree from module names and walks it without recursion. The constructor fills the
 * roots, children, parents and labels under the same keys; visibleRows and Subtree then keep
 * stacks of pointers to the sibling lists inside them. Those pointers stay valid as long as the
 * tree lives and is not changed, so an iterator must not outlast its tree.
 */
#include "tenancy/models/module_menu_tree.h"

#include "foundation/core/module_catalogue.h"

#include <QSet>

namespace tenancy {

namespace {
const QList<QString> kNoChildren;
}

QString ModuleMenuTree::menuKey(const QStringList& path)
{
    return QStringLiteral("MENU:") + path.join(QLatin1Char(':'));
}

ModuleMenuTree::ModuleMenuTree(const QList<QPair<QString, QString>>& modules)
{
    QList<QStringList> paths;
    paths.reserve(modules.size());
    QHash<QString, QString> owners;  // joined path -> code of the first module with it
    // This pass must finish before nodes are made, because a parent module may come later: with u
    // at A:B listed before s at A, u still hangs below s and not below MENU:A.
    for (const auto& [code, name] : modules) {
        paths.append(foundation::menuPath(name));
        const QString joined = paths.back().join(QLatin1Char(':'));
        if (!owners.contains(joined)) {
            owners.insert(joined, code);
        }
    }
    for (qsizetype m = 0; m < modules.size(); ++m) {
        const QString& code = modules[m].first;
        const QStringList& path = paths[m];
        std::optional<QString> parent;
        for (qsizetype level = 1; level <= path.size(); ++level) {
            const QStringList prefixPath = path.mid(0, level);
            QString key;
            // The last level takes the module's own code, so two codes with the same path become
            // two nodes, while deeper modules hang below the first of them.
            if (level == path.size()) {
                key = code;
            } else {
                const QString prefix = prefixPath.join(QLatin1Char(':'));
                key = owners.contains(prefix) ? owners.value(prefix) : menuKey(prefixPath);
            }
            if (!labels_.contains(key)) {
                labels_.insert(key, path[level - 1]);
            }
            parents_.insert(key, parent);
            if (!parent) {
                roots_.insert(key);
            } else {
                children_[*parent].insert(key);
            }
            parent = key;
        }
    }
}

QList<QString> ModuleMenuTree::childrenOf(const QString& key) const
{
    const auto found = children_.constFind(key);
    return found == children_.constEnd() ? QList<QString>() : found->values();
}

QList<ModuleMenuTree::Row> ModuleMenuTree::visibleRows(const QSet<QString>& expanded) const
{
    QList<Row> rows;
    rows.reserve(parents_.size());
    // An explicit stack: deep menus never exhaust the call stack.
    std::vector<std::pair<const QList<QString>*, qsizetype>> stack{{&roots_.values(), 0}};
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next >= list->size()) {
            stack.pop_back();
            continue;
        }
        // The index moves on and the depth is taken before children are pushed: emplace_back may
        // reallocate the stack and leave next dangling, whereas key refers into the tree's own
        // list.
        const QString& key = (*list)[next++];
        const int depth = static_cast<int>(stack.size()) - 1;
        rows.append(Row{key, depth});
        if (expanded.contains(key)) {
            const auto found = children_.constFind(key);
            if (found != children_.constEnd()) {
                stack.emplace_back(&found->values(), 0);
            }
        }
    }
    return rows;
}

bool ModuleMenuTree::areSiblings(const QString& a, const QString& b) const
{
    // An unknown key has no parent entry and would read as none, just like a root, so membership
    // is tested first.
    if (a == b || !contains(a) || !contains(b)) {
        return false;
    }
    return parents_.value(a) == parents_.value(b);
}

ModuleMenuTree::Subtree::iterator ModuleMenuTree::Subtree::begin() const
{
    iterator it;
    it.tree_ = tree_;
    it.current_ = key_;
    it.done_ = false;
    const auto found = tree_->children_.constFind(key_);
    if (found != tree_->children_.constEnd()) {
        it.stack_.emplace_back(&found->values(), 0);
    }
    return it;
}

ModuleMenuTree::Subtree::iterator& ModuleMenuTree::Subtree::iterator::operator++()
{
    while (!stack_.empty()) {
        auto& [list, next] = stack_.back();
        if (next >= list->size()) {
            stack_.pop_back();
            continue;
        }
        current_ = (*list)[next++];
        const auto found = tree_->children_.constFind(current_);
        if (found != tree_->children_.constEnd()) {
            // Pushed on top, the children come out before the siblings left in the list below.
            stack_.emplace_back(&found->values(), 0);
        }
        return *this;
    }
    done_ = true;
    return *this;
}

} // namespace tenancy
