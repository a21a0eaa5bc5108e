#include "tools/zdtool/solve.h"

namespace zd {

int solve_level(const std::string&, const std::string&, int, std::ostream& log) {
    log << "zdtool: solve is not built yet\n";
    return 1;
}

}  // namespace zd
