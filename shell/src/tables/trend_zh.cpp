// Chinese texts of the trend window; appended to the main Chinese table.
#include "../language_tables.hpp"

namespace talvex::tables {

const std::string_view kTrendChinese = R"TABLE([String]
IDS_Trend_ViewMenu=趋势(&T)
IDS_Trend_Title=趋势
IDS_Trend_Sensors=传感器（1 至 8 个）：
IDS_Trend_Quantity=物理量：
IDS_Trend_Central=中心数据库：
IDS_Trend_CentralHint=留空：本机的 SensorDB.db；或连接字符串，如 service=central
IDS_Trend_Gateway=网关：
IDS_Trend_GatewayHint=本机
IDS_Trend_BadCentral=中心数据库的连接字符串不能使用：%1
IDS_Trend_Show=显示
IDS_Trend_Whole=全部时段（Home）
IDS_Trend_ExportPng=PNG...
IDS_Trend_ExportSvg=SVG...
IDS_Trend_ExportCsv=CSV...
IDS_Trend_Q0=油中氢（ppm）
IDS_Trend_Q1=气中氢（ppm）
IDS_Trend_Q2=温度（℃）
IDS_Trend_Q3=日增长率（ppm/天）
IDS_Trend_Q4=压力（kPa）
IDS_Trend_Q5=微水
IDS_Trend_Sensor=传感器 %1
IDS_Trend_Threshold=传感器 %1 报警 %2
IDS_Trend_Reading=正在读取...
IDS_Trend_Rows=时段内 %1 条记录
IDS_Trend_NoRows=此时段内没有存储的测量值
IDS_Trend_TooManySensors=一次最多 8 个传感器
IDS_Trend_BadSensors=不是传感器 ID 列表：%1
IDS_Trend_ReadFailed=无法读取数据库：%1
IDS_Trend_ExportFailed=无法写入文件：%1
IDS_Trend_Exported=已写入：%1
IDS_Trend_Help=滚轮：缩放   拖动：平移   Shift+拖动或右键拖动：缩放到时段   Home：全部时段
IDS_Trend_NoValue=无记录
)TABLE";

}  // namespace talvex::tables
