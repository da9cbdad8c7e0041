#include "base/filename.h"

namespace enzolt {

// Only a separator in the last path component (after the last '/') counts,
// so a dot in a folder name is never taken for the extension.
void replaceExtension(std::string& name, char separator, const char* ext) {
    const size_t slash = name.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind(separator);
    if (dot != std::string::npos && dot >= start) name.erase(dot);
    name += ext;
}

}  // namespace enzolt
