#pragma once
// What the report keeps for one engine context: the report file's name.
#include <string>

#include "drivers/context.h"

namespace enzolt {

struct ReportContext : DriversContext {
    std::string repfile;  // report file name
};

}  // namespace enzolt
