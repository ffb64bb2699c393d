// A group other than the one files are created with, that this user may give a file: one of its other
// groups, or any group for root. Empty when there is none.
#pragma once

#include <grp.h>
#include <unistd.h>

#include <optional>
#include <vector>

inline std::optional<gid_t> SecondGroup() {
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0 && ::getgroups(count, groups.data()) == count) {
        for (const gid_t group : groups) {
            if (group != ::getegid()) return group;
        }
    }
    if (::geteuid() == 0) {
        for (const gid_t group : {gid_t{65534}, gid_t{100}, gid_t{1}}) {
            if (group != ::getegid() && ::getgrgid(group) != nullptr) return group;
        }
    }
    return std::nullopt;
}
