#pragma once

#include "tenancy/models/ordered_set.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

namespace tenancy {

// Modules arranged by their names read as menu paths ("系统管理:用户管理").
// A node is a module (keyed by its code) or a pure menu node that no module
// stands for (keyed "MENU:" + its path). Built once per data set; expanding,
// collapsing and dragging only read it.
class ModuleMenuTree {
public:
    struct Row {
        QString code;
        int depth = 0;
        friend bool operator==(const Row&, const Row&) = default;
    };

    // Lazily walks a node and everything below it in pre-order.
    class Subtree {
    public:
        class iterator {
        public:
            using value_type = QString;
            using difference_type = std::ptrdiff_t;
            const QString& operator*() const { return current_; }
            iterator& operator++();
            friend bool operator==(const iterator& a, const iterator& b) { return a.done_ == b.done_; }

        private:
            friend class Subtree;
            const ModuleMenuTree* tree_ = nullptr;
            // Children lists still to walk, with the next index in each.
            std::vector<std::pair<const QList<QString>*, qsizetype>> stack_;
            QString current_;
            bool done_ = true;
        };
        iterator begin() const;
        iterator end() const { return iterator(); }

    private:
        friend class ModuleMenuTree;
        Subtree(const ModuleMenuTree* tree, QString key) : tree_(tree), key_(std::move(key)) {}
        const ModuleMenuTree* tree_;
        QString key_;
    };

    // From module code to module name, in this order.
    explicit ModuleMenuTree(const QList<QPair<QString, QString>>& modules);

    static QString menuKey(const QStringList& path);  // "MENU:" + path joined by ":"

    const OrderedSet<QString>& roots() const { return roots_; }
    const QHash<QString, QString>& labels() const { return labels_; }
    const QHash<QString, OrderedSet<QString>>& children() const { return children_; }
    const QHash<QString, std::optional<QString>>& parents() const { return parents_; }

    bool contains(const QString& key) const { return parents_.contains(key); }
    QString label(const QString& key) const { return labels_.value(key); }
    // None for a root or a key not in the tree.
    std::optional<QString> parent(const QString& key) const { return parents_.value(key); }
    QList<QString> childrenOf(const QString& key) const;

    // The rows shown with these nodes expanded; nothing below a collapsed node.
    QList<Row> visibleRows(const QSet<QString>& expanded) const;
    // Different nodes of the tree with the same parent (two roots are siblings).
    bool areSiblings(const QString& a, const QString& b) const;
    // The key, then every node below it; a key without children yields only itself.
    Subtree subtree(const QString& key) const { return Subtree(this, key); }

private:
    OrderedSet<QString> roots_;
    QHash<QString, QString> labels_;
    QHash<QString, OrderedSet<QString>> children_;
    QHash<QString, std::optional<QString>> parents_;
};

} // namespace tenancy
