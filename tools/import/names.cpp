#include "tools/import/names.h"

#include <set>

std::string cutName(const std::string& id, size_t len) { return id.substr(0, len); }

// Steps: keep the ids that fit (first come first kept); then cut the others,
// numbering a cut name until it is free.
std::vector<std::string> shortNames(const std::vector<std::string>& ids, size_t len) {
    std::vector<std::string> names(ids.size());
    std::set<std::string> taken;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i].size() <= len && taken.insert(ids[i]).second) names[i] = ids[i];
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!names[i].empty()) continue;
        std::string name = cutName(ids[i], len);
        for (int n = 1; !taken.insert(name).second; ++n) {
            std::string suffix = std::to_string(n);
            name = cutName(ids[i], len - suffix.size()) + suffix;
        }
        names[i] = name;
    }
    return names;
}
