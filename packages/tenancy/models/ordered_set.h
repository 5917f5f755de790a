#pragma once

#include <QList>
#include <QSet>

#include <initializer_list>

namespace tenancy {

// A set that remembers the order in which its members came in: role ids and
// permission codes are sent in the order the user chose them.
template <typename T>
class OrderedSet {
public:
    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> values)
    {
        for (const T& value : values) {
            insert(value);
        }
    }
    template <typename Range>
    static OrderedSet from(const Range& values)
    {
        OrderedSet set;
        for (const auto& value : values) {
            set.insert(value);
        }
        return set;
    }

    // False when the value was already there; its place stays the first one.
    bool insert(const T& value)
    {
        if (index_.contains(value)) {
            return false;
        }
        index_.insert(value);
        values_.append(value);
        return true;
    }
    bool remove(const T& value)
    {
        if (!index_.remove(value)) {
            return false;
        }
        values_.removeOne(value);
        return true;
    }
    bool contains(const T& value) const { return index_.contains(value); }
    qsizetype size() const { return values_.size(); }
    bool isEmpty() const { return values_.isEmpty(); }
    const QList<T>& values() const { return values_; }
    auto begin() const { return values_.cbegin(); }
    auto end() const { return values_.cend(); }

    // Set equality: the order of insertion does not count.
    friend bool operator==(const OrderedSet& a, const OrderedSet& b) { return a.index_ == b.index_; }

private:
    QList<T> values_;
    QSet<T> index_;
};

} // namespace tenancy
