// talvex-cli trend --png: the trend window's drawing of a set of sensors, rendered offscreen into a
// PNG file (labels in English, as every file Talvex writes). Built only with the widget layers; without
// them the command says so.
#pragma once

#include <map>
#include <string>

#include "talvex/acquisition/alarm_engine.hpp"
#include "talvex/acquisition/trend.hpp"

namespace talvex::cli {

inline constexpr int kTrendPngDefaultWidth = 1200, kTrendPngDefaultHeight = 600;

// Pixel columns of the curve area of an image `width` wide: how many columns to read for it.
int trendPngColumns(int width);
// False with the reason when the image could not be made or written. thresholds: per sensor, drawn
// as the window draws the ones in force.
bool writeTrendPng(const std::string& path, int width, int height, acquisition::TrendQuantity quantity,
                   const std::vector<int>& sensors, const acquisition::TrendSet& set,
                   const std::map<int, acquisition::AlarmThresholds>& thresholds, std::string& error);

}  // namespace talvex::cli
