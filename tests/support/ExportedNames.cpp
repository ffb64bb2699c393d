#include "ExportedNames.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "ProcessRun.h"

bool ExportedNames(const std::string& path, std::set<std::string>& names, std::string& error) {
    const ProcessResult nm = RunProcess("nm", {"-D", "--defined-only", path});
    if (nm.status != 0) {
        error = nm.err;
        return false;
    }
    names.clear();
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        char address[64], type[8], name[400];
        if (std::sscanf(line.c_str(), "%63s %7s %399s", address, type, name) != 3) continue;
        // A local symbol (a lower-case type but for weak, unique and indirect ones) binds nothing outside the
        // object: a sanitizer's build leaves some in the table.
        const bool local = std::islower(static_cast<unsigned char>(type[0])) && std::strchr("uvwi", type[0]) == nullptr;
        if (!local) names.insert(name);
    }
    return true;
}
