// The snapshot's blocks and field names. The names are the file's own and never change: a field
// renamed here would make every snapshot taken before unreadable.
#include <string>

#include "talvex/sensor_registers.hpp"
#include "talvex/snapshot/snapshot.hpp"

namespace talvex::snapshot {
namespace {

using V = ValueKind;

std::vector<Block> makeBlocks() {
    namespace c = sensor::commit;
    return {
        {"parameters",
         BlockSource::Parameters,
         0,
         {{"range_low", V::Integer, ""},
          {"range_high", V::Integer, ""},
          {"analog_low", V::Number, ""},
          {"analog_high", V::Number, ""},
          {"analog_error", V::Number, ""},
          {"analog_ready", V::Number, ""},
          {"alarm_h2", V::Integer, ""},
          {"alarm_roc", V::Integer, ""},
          {"alarm_oil_temp", V::Number, ""}}},
        {"options",
         BlockSource::Options,
         0,
         {{"group_1", V::Integer, ""},
          {"group_2", V::Integer, ""},
          {"group_3", V::Integer, ""},
          {"group_4", V::Integer, ""}}},
        {"texts", BlockSource::Texts, 0, {{"signer", V::Text, ""}, {"resistance_20c", V::Number, ""}}},
        // The device parameters page's coefficient pairs.
        {"pressure",
         BlockSource::Coefficients,
         c::kPressure,
         {{"refpr_value", V::Number, "RefPrValue"}, {"filter_value", V::Number, "FilterValue"}}},
        {"oil-type",
         BlockSource::Coefficients,
         c::kOilGas,
         {{"oiltype_ka", V::Number, "OilType_Ka"}, {"oiltype_kb", V::Number, "OilType_Kb"}}},
        {"moisture",
         BlockSource::Coefficients,
         c::kMoisture,
         {{"awavg_ka", V::Number, "AwAvg_Ka"}, {"awavg_kb", V::Number, "AwAvg_Kb"}}},
        // The import page's ten blocks, in the order of its continued write.
        {"temperature-coefficients",
         BlockSource::Coefficients,
         c::kTemperatureCoefficients,
         {{"st_a", V::Number, "ST_A"}, {"st_b", V::Number, "ST_B"}, {"st_c", V::Number, "ST_C"}}},
        {"fine-adjustment",
         BlockSource::Coefficients,
         c::kFineAdjustCoefficients,
         {{"adj_50c", V::Number, "Adj_50C"},
          {"adj_90c", V::Number, "Adj_90C"},
          {"adj_110c", V::Number, "Adj_110C"}}},
        {"pcb-compensation",
         BlockSource::Coefficients,
         c::kBoardCompensation,
         {{"pcb_ka", V::Number, "PCB_Ka"}, {"pcb_kb", V::Number, "PCB_Kb"}}},
        {"core-compensation",
         BlockSource::Coefficients,
         c::kCoreCompensation,
         {{"sor_ka", V::Number, "Sor_Ka"}, {"sor_kb", V::Number, "Sor_Kb"}}},
        {"temperature-calibration",
         BlockSource::Coefficients,
         c::kTemperatureCalibration,
         {{"stc_a", V::Number, "STC_a"}, {"stc_b", V::Number, "STC_b"}}},
        {"hydrogen-calibration",
         BlockSource::Coefficients,
         c::kHydrogenCalibration,
         {{"da", V::Number, "DA"}, {"db", V::Number, "DB"}, {"dc", V::Number, "DC"}}},
        {"calibration-range",
         BlockSource::Coefficients,
         c::kCalibrationRange,
         {{"r_low", V::Number, "RLow"}, {"r_high", V::Number, "RHigh"}}},
        {"oil-gas",
         BlockSource::Coefficients,
         c::kOilAir,
         {{"oil_air_50c", V::Number, "OilAir_50C"},
          {"oil_air_70c", V::Number, "OilAir_70C"},
          {"oil_air_90c", V::Number, "OilAir_90C"},
          {"oil_air_110c", V::Number, "OilAir_110C"}}},
        {"equation",
         BlockSource::Coefficients,
         c::kCalibrationEquation,
         {{"pd_date", V::Text, "PD date"},
          {"p0", V::Number, "P0"},
          {"a1", V::Number, "A1"},
          {"b1", V::Number, "B1"},
          {"c1", V::Number, "C1"},
          {"p1", V::Number, "P1"},
          {"a2", V::Number, "A2"},
          {"b2", V::Number, "B2"},
          {"c2", V::Number, "C2"},
          {"p2", V::Number, "P2"},
          {"a3", V::Number, "A3"},
          {"b3", V::Number, "B3"},
          {"c3", V::Number, "C3"},
          {"p3", V::Number, "P3"}}},
        {"core-temperature",
         BlockSource::Coefficients,
         c::kCoreData,
         {{"core_batch", V::Number, "core batch"},
          {"zero_50c", V::Number, "Zero_50C"},
          {"zero_70c", V::Number, "Zero_70C"},
          {"zero_90c", V::Number, "Zero_90C"},
          {"zero_110c", V::Number, "Zero_110C"},
          {"r_70c_1pct", V::Number, "70C_1%"},
          {"c7050_a", V::Number, "7050_A"},
          {"c7050_b", V::Number, "7050_B"},
          {"c7090_a", V::Number, "7090_A"},
          {"c7090_b", V::Number, "7090_B"},
          {"c70110_a", V::Number, "70110_A"},
          {"c70110_b", V::Number, "70110_B"}}},
    };
}

}  // namespace

std::span<const Block> blocks() {
    static const std::vector<Block> all = makeBlocks();
    return all;
}

const Block* findBlock(std::string_view name) {
    for (const Block& b : blocks())
        if (b.name == name) return &b;
    return nullptr;
}

std::string restorableBlockList() {
    std::string out;
    for (const Block& b : blocks())
        if (b.restorable()) out += (out.empty() ? "" : ",") + std::string(b.name);
    return out;
}

const records::JsonValue* Snapshot::value(std::string_view block, std::string_view field) const {
    const records::JsonValue* b = blocks.find(block);
    return b ? b->find(field) : nullptr;
}

}  // namespace talvex::snapshot
