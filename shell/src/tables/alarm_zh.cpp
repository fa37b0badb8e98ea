// Chinese texts of the alarm list, the tree's alarm marks, notifications and thresholds; appended to
// the main Chinese table.
#include "../language_tables.hpp"

namespace talvex::tables {

const std::string_view kAlarmChinese = R"TABLE([String]
IDS_Alarm_Title=报警
IDS_Alarm_ColTime=时间
IDS_Alarm_ColSensor=传感器
IDS_Alarm_ColKind=报警
IDS_Alarm_ColValue=数值
IDS_Alarm_ColThreshold=阈值
IDS_Alarm_ColState=状态
IDS_Alarm_ColBy=确认人
IDS_Alarm_Kind_h2=氢气
IDS_Alarm_Kind_roc=日变化率
IDS_Alarm_Kind_temp=油温
IDS_Alarm_Kind_status1=传感器报警1
IDS_Alarm_Kind_status2=传感器报警2
IDS_Alarm_Kind_status3=传感器报警3
IDS_Alarm_Kind_noanswer=无应答
IDS_Alarm_StateActive=报警中
IDS_Alarm_StateActiveAcked=报警中，已确认
IDS_Alarm_StateCleared=已恢复，未确认
IDS_Alarm_StateOver=已结束
IDS_Alarm_Ack=确认
IDS_Alarm_AckAll=全部确认
IDS_Alarm_Tip=报警：%1
IDS_Alarm_NotifyTitle=报警：传感器 %1
IDS_Alarm_NotifyBody=%1：%2（阈值 %3），%4
IDS_Alarm_NotifyBodyNoThreshold=%1，%2
IDS_Alarm_ReadingThresholds=读取报警阈值
IDS_Alarm_Thresholds=报警阈值（空：用传感器自身的阈值）
IDS_Alarm_ThresholdH2=氢气 (PPM)
IDS_Alarm_ThresholdRoc=日变化率 (PPM/天)
IDS_Alarm_ThresholdTemp=油温 (℃)
IDS_Alarm_ThresholdNotSaved=报警阈值未保存：%1
IDS_Alarm_ThresholdBad=报警阈值：请输入数字或留空。
)TABLE";

}  // namespace talvex::tables
