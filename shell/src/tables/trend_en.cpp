// English texts of the trend window; appended to the main English table.
#include "../language_tables.hpp"

namespace talvex::tables {

const std::string_view kTrendEnglish = R"TABLE([String]
IDS_Trend_ViewMenu=&Trends
IDS_Trend_Title=Trends
IDS_Trend_Sensors=Sensors (1 to 8):
IDS_Trend_Quantity=Quantity:
IDS_Trend_Central=Central store:
IDS_Trend_CentralHint=empty: this computer's SensorDB.db; or a connection string, e.g. service=central
IDS_Trend_Gateway=Gateway:
IDS_Trend_GatewayHint=this computer
IDS_Trend_BadCentral=The central store's connection string cannot be used: %1
IDS_Trend_Show=Show
IDS_Trend_Whole=Whole period (Home)
IDS_Trend_ExportPng=PNG...
IDS_Trend_ExportSvg=SVG...
IDS_Trend_ExportCsv=CSV...
IDS_Trend_Q0=H2 in oil (ppm)
IDS_Trend_Q1=H2 in gas (ppm)
IDS_Trend_Q2=Temperature (degC)
IDS_Trend_Q3=Daily rate (ppm/day)
IDS_Trend_Q4=Pressure (kPa)
IDS_Trend_Q5=Moisture
IDS_Trend_Sensor=Sensor %1
IDS_Trend_Threshold=Sensor %1 alarm %2
IDS_Trend_Reading=Reading...
IDS_Trend_Rows=%1 rows in the period
IDS_Trend_NoRows=No stored measurement in this period
IDS_Trend_TooManySensors=At most 8 sensors at a time
IDS_Trend_BadSensors=Not a list of sensor IDs: %1
IDS_Trend_ReadFailed=The database could not be read: %1
IDS_Trend_ExportFailed=The file could not be written: %1
IDS_Trend_Exported=Written: %1
IDS_Trend_Help=Wheel: zoom   Drag: pan   Shift+drag or right-drag: zoom to a period   Home: whole period
IDS_Trend_NoValue=no record
)TABLE";

}  // namespace talvex::tables
