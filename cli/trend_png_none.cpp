// talvex-cli trend --png in a build without the widget layers: the command refuses it.
#include "trend_png.hpp"

namespace talvex::cli {

int trendPngColumns(int width) {
    return width;
}

bool writeTrendPng(const std::string&, int, int, acquisition::TrendQuantity, const std::vector<int>&,
                   const acquisition::TrendSet&, const std::map<int, acquisition::AlarmThresholds>&,
                   std::string& error) {
    error = "this talvex-cli was built without the widget layers (TALVEX_BUILD_GUI=OFF)";
    return false;
}

}  // namespace talvex::cli
